; The Windows installer: the window and the command-line tool under Program
; Files, a Start-menu entry, an uninstaller and the entry in Add/Remove
; Programs. /S installs and uninstalls without a question, for fleets.
;
; A settings.ini beside the programs (an administrator's firmware rules) is
; never shipped and never deleted: it survives an upgrade and an uninstall.
;
;   makensis -DVERSION=1.0.0 -DBIN=<folder with the two programs>
;            -DICON=<detector-setup.ico> -DOUTFILE=<setup.exe> detector-setup.nsi
; A 64-bit installer for the 64-bit programs (it also runs where no 32-bit
; layer is installed, as under a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!ifndef VERSION
  !error "VERSION, BIN, ICON and OUTFILE must be defined"
!endif
!ifndef BIN
  !error "VERSION, BIN, ICON and OUTFILE must be defined"
!endif
!ifndef ICON
  !error "VERSION, BIN, ICON and OUTFILE must be defined"
!endif
!ifndef OUTFILE
  !error "VERSION, BIN, ICON and OUTFILE must be defined"
!endif

!define PRODUCT "Настройка датчика"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\detector-setup"
!define SETTINGS_KEY "Software\detector-setup"

!include "MUI2.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Detector Setup"
; An upgrade goes where the last installation went.
InstallDirRegKey HKLM "${SETTINGS_KEY}" "InstallDir"
RequestExecutionLevel admin
BrandingText "detector-setup ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка программы «${PRODUCT}»"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "detector-setup developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\detector-setup.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section "Install"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${BIN}/detector-setup.exe"
  File "${BIN}/detector-setup-cli.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\detector-setup.exe" "" \
                 "$INSTDIR\detector-setup.exe" 0

  WriteRegStr HKLM "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "detector-setup developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\detector-setup.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ; Only what the installer put there: settings.ini (and the folder, when it
  ; holds one) stays.
  Delete "$INSTDIR\detector-setup.exe"
  Delete "$INSTDIR\detector-setup-cli.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
SectionEnd
