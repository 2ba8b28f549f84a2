; Velisto's Windows installer. packaging/windows.sh builds it:
;
;   makensis -DVERSION=3.0.0 -DSTAGE=DIR -DPICTURES=DIR -DSIZE_KB=N -DOUTFILE=FILE Velisto.nsi
;
; STAGE holds the bundle (Velisto.vst3), the app (Velisto.exe), the manual
; (Velisto-Manual.html) and the factory presets (Presets, a folder per category); SIZE_KB is what they take, for the list of installed
; programs. PICTURES is assets/installer, the installer's own pictures drawn by
; tools/draw_assets.cpp: welcome.bmp (the welcome and finish pages), header.bmp
; (the other pages' header) and velisto.ico (the installer's and the
; uninstaller's icon); makensis stops when one is missing.
;
; The plug-in goes where every VST3 host looks, %CommonProgramFiles%\VST3, with
; the manual beside it; the app and the uninstaller go into Program Files\Velisto,
; with entries for the app and the manual in the Start menu (for all users), and the entry in the
; list of installed programs points at the uninstaller. The factory presets go
; where VST3 hosts look for presets, %PROGRAMDATA%\VST3 Presets\Orrinhall\Velisto. /S installs (and the
; uninstaller uninstalls) without a window or a question.

Unicode true
; A 64-bit installer for a 64-bit plug-in: 32-bit Windows refuses to start it
; ("This app can't run on your PC"), so nothing is ever put on such a system.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velisto"
!define VST3_FOLDER "$COMMONFILES64\VST3"
; $APPDATA is ProgramData in the all-users context both sections run in.
!define PRESETS_ROOT "$APPDATA\VST3 Presets"
!define PRESETS_FOLDER "${PRESETS_ROOT}\Orrinhall\Velisto"

Name "Velisto ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Velisto"
BrandingText "Velisto ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 ProductName "Velisto"
VIAddVersionKey /LANG=1033 CompanyName "Orrinhall"
VIAddVersionKey /LANG=1033 FileDescription "Velisto ${VERSION} setup"
VIAddVersionKey /LANG=1033 FileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 LegalCopyright "Orrinhall"

!define MUI_ICON "${PICTURES}\velisto.ico"
!define MUI_UNICON "${PICTURES}\velisto.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PICTURES}\welcome.bmp"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_BITMAP "${PICTURES}\header.bmp"
!define MUI_WELCOMEPAGE_TEXT "This installs the Velisto ${VERSION} VST3 plug-in into$\r$\n$\r$\n${VST3_FOLDER}\Velisto.vst3$\r$\n$\r$\nwhere your DAW finds it, with its user manual beside it, and the Velisto app, to use without a DAW. The Start menu gets entries for the app and the manual. An older Velisto is replaced.$\r$\n$\r$\nClose your DAW and the Velisto app before you go on."
!define MUI_FINISHPAGE_SHOWREADME "${VST3_FOLDER}\Velisto-Manual.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Open the user manual"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Velisto"
  ; An installed Velisto of any version goes first, by its own uninstaller, which
  ; knows what it put where. Run in place (_?=) so that it can be waited for; it
  ; leaves itself behind then.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\Uninstall.exe"
    DetailPrint "Removing the installed Velisto"
    ExecWait '"$0\Uninstall.exe" /S _?=$0'
    Delete "$0\Uninstall.exe"
    RMDir "$0"
  ${EndIf}
  ; A bundle copied by hand from the zip file is replaced whole, so that no file
  ; of another version stays inside it.
  RMDir /r "${VST3_FOLDER}\Velisto.vst3"

  SetOutPath "${VST3_FOLDER}"
  File /r "${STAGE}\Velisto.vst3"
  File "${STAGE}\Velisto-Manual.html"

  ; The factory presets, replaced whole like the bundle; a musician's own
  ; presets live in their Documents folder and are never touched.
  RMDir /r "${PRESETS_FOLDER}"
  SetOutPath "${PRESETS_FOLDER}"
  File /r "${STAGE}\Presets\*"

  SetOutPath "$INSTDIR"
  File "${STAGE}\Velisto.exe"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Velisto.lnk" "$INSTDIR\Velisto.exe"
  CreateShortCut "$SMPROGRAMS\Velisto Manual.lnk" "${VST3_FOLDER}\Velisto-Manual.html"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Velisto"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Orrinhall"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Comments" "VST3 audio-effect plug-in in ${VST3_FOLDER}\Velisto.vst3, and the Velisto app"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Velisto.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  RMDir /r "${VST3_FOLDER}\Velisto.vst3"
  Delete "${VST3_FOLDER}\Velisto-Manual.html"
  ; The VST3 folder is shared with other plug-ins: removed only when empty.
  RMDir "${VST3_FOLDER}"
  RMDir /r "${PRESETS_FOLDER}"
  ; So are the preset folders: each removed only when empty.
  RMDir "${PRESETS_ROOT}\Orrinhall"
  RMDir "${PRESETS_ROOT}"
  Delete "$SMPROGRAMS\Velisto.lnk"
  Delete "$SMPROGRAMS\Velisto Manual.lnk"
  Delete "$INSTDIR\Velisto.exe"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
