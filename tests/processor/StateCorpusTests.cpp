// The state-restore fuzzer's corpus (fuzz/corpus: cut, damaged and odd state
// blobs, and what the fuzzer found), replayed in the plain test run with the
// fuzzer's own check: whatever the bytes, every parameter holds a value in its
// range and the sound stays finite.
#include "fuzz/StateRestoreCheck.h"

#include <gtest/gtest.h>

#ifndef VELISTO_FUZZ_CORPUS
 #error "VELISTO_FUZZ_CORPUS must name the corpus folder"
#endif

namespace
{
std::vector<std::string> corpusFiles()
{
    std::vector<std::string> names;
    for (const auto& file : juce::File (VELISTO_FUZZ_CORPUS).findChildFiles (juce::File::findFiles, false))
        names.push_back (file.getFileName().toStdString());
    std::sort (names.begin(), names.end());
    return names;
}

class StateCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P (StateCorpus, RestoresToValuesInRangeAndAFiniteSound)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (juce::File (VELISTO_FUZZ_CORPUS).getChildFile (GetParam()).loadFileAsData (bytes));
    StateRestoreCheck check;
    EXPECT_EQ (check.restoreAndCheck (bytes.getData(), (int) bytes.getSize()).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P (Corpus, StateCorpus, ::testing::ValuesIn (corpusFiles()),
                          [] (const ::testing::TestParamInfo<std::string>& info) {
                              auto name = info.param;
                              for (auto& c : name)
                                  if (! std::isalnum ((unsigned char) c))
                                      c = '_';
                              return name;
                          });
}
