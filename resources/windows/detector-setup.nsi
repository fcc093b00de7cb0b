; The Windows installer: the window and the command-line tool under Program
; Files, a Start-menu entry, an uninstaller and the entry in Add/Remove
; Programs. /S installs and uninstalls without a question, for fleets.
;
;   makensis -DVERSION=1.0.0 -DBIN=<folder with the programs and the two
;            licence files> -DICON=<detector-setup.ico> -DOUTFILE=<setup.exe>
;            detector-setup.nsi
;
; One installation per machine. An install finds the registered one (its
; InstallLocation): into the same folder it upgrades it in place; into another
; folder it removes the old copy first, with that copy's own uninstaller. A
; newer installed version is replaced only when the user agrees (silently:
; only with /DOWNGRADE).
;
; The files are replaced as one step: every new file is first written beside
; its place under a temporary name, then the old files are moved aside and
; the new ones put in their place, and only then is anything registered. When
; a file cannot be written the installation is rolled back and nothing is
; registered: the machine keeps what it had.
;
; A settings.ini beside the programs (an administrator's firmware rules) is
; never shipped and never deleted: it survives an upgrade and an uninstall,
; and goes along (copied) when the installation moves to another folder that
; has none.
;
; Exit codes (also in the README), besides NSIS's own 1 (cancelled by the
; user) and 2 (aborted):
!define EXIT_FILES 3     ; a file could not be written; rolled back
!define EXIT_RUNNING 4   ; the programs are running; nothing changed
!define EXIT_NEWER 5     ; a newer version is installed; nothing changed
!define EXIT_WINDOWS 6   ; Windows older than 10; nothing changed
!define EXIT_OLDCOPY 7   ; the copy in another folder could not be removed

; A 64-bit installer for the 64-bit programs (it also runs where no 32-bit
; layer is installed, as under a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
; Windows 10 reports itself as 10 only to programs that say they know it.
ManifestSupportedOS all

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
; The name inside a sentence: «Установка программы «Настройка датчика»».
!define THE_PROGRAM "программы «${PRODUCT}»"
!define PUBLISHER "detector-setup developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\detector-setup"
!define SETTINGS_KEY "Software\detector-setup"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

Name "${PRODUCT}"
Caption "Установка ${THE_PROGRAM}"
UninstallCaption "Удаление ${THE_PROGRAM}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Detector Setup"
; An upgrade goes where the installed copy is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "detector-setup ${VERSION}"
; A file that cannot be written stops the installation (no "skip").
AllowSkipFiles off

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка ${THE_PROGRAM}"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© 2026 ${PUBLISHER}, MIT License"
VIAddVersionKey /LANG=1049 "OriginalFilename" "detector-setup-${VERSION}-setup.exe"

Var OldDir        ; folder of the registered installation, or ""
Var OldVersion    ; its version
Var DirPageText
Var ExitCode      ; the exit code should the installation fail from here on
Var CreatedDir    ; 1: this run created $INSTDIR
Var CreatedTranslations ; 1: this run created $INSTDIR\translations
Var CopiedRules   ; 1: this run copied settings.ini from the old folder
Var Swapped       ; how many files of the list are in their place
Var Busy          ; a program file found in use

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "Вы действительно хотите отменить установку ${THE_PROGRAM}?"

!define MUI_PAGE_HEADER_SUBTEXT "Выберите папку для установки ${THE_PROGRAM}."
!define MUI_DIRECTORYPAGE_TEXT_TOP "$DirPageText"
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "Установка"
!define MUI_PAGE_HEADER_SUBTEXT "Подождите, идёт установка ${THE_PROGRAM}…"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Установка завершена"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "Программа «${PRODUCT}» установлена."
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Установка прервана"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "Установка не выполнена, изменения отменены."
!insertmacro MUI_PAGE_INSTFILES

!define MUI_FINISHPAGE_TITLE "Установка ${THE_PROGRAM} завершена"
!define MUI_FINISHPAGE_TEXT "Программа «${PRODUCT}» установлена на этот компьютер. \
Её можно запустить из меню «Пуск».$\r$\n$\r$\nНажмите кнопку «Готово», чтобы закрыть \
программу установки."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "&Запустить программу «${PRODUCT}»"
!define MUI_FINISHPAGE_RUN_FUNCTION RunAsUser
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_HEADER_TEXT "Удаление ${THE_PROGRAM}"
!define MUI_PAGE_HEADER_SUBTEXT "Программа «${PRODUCT}» будет удалена с этого компьютера."
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Программа «${PRODUCT}» будет удалена из указанной \
папки. Файл settings.ini, если он там есть, останется. Нажмите кнопку «Удалить», \
чтобы начать удаление."
!insertmacro MUI_UNPAGE_CONFIRM

!define MUI_PAGE_HEADER_TEXT "Удаление"
!define MUI_PAGE_HEADER_SUBTEXT "Подождите, идёт удаление ${THE_PROGRAM}…"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Удаление завершено"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "Программа «${PRODUCT}» удалена."
; (MUI2 forgets to unset these two after a page.)
!define /redef MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Удаление прервано"
!define /redef MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "Программа «${PRODUCT}» не удалена."
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

; NSIS's own texts that name the program or quote a button.
LangString ^DirBrowseText ${LANG_RUSSIAN} "Выберите папку для установки ${THE_PROGRAM}:"
LangString ^FileError_NoIgnore ${LANG_RUSSIAN} "Не удаётся записать файл$\r$\n$\t«$0».\
$\r$\n$\r$\n«Повтор» — попробовать ещё раз, «Отмена» — прервать установку (всё, что \
она успела сделать, будет отменено)."

; --- the files ----------------------------------------------------------------
; Every file the installer puts in the folder and the uninstaller removes,
; numbered: MACRO INDEX NAME.
!macro ForEachFile MACRO
  !insertmacro ${MACRO} 1 "detector-setup.exe"
  !insertmacro ${MACRO} 2 "detector-setup-cli.exe"
  !insertmacro ${MACRO} 3 "LICENSE.txt"
  !insertmacro ${MACRO} 4 "THIRD-PARTY-NOTICES.txt"
  !ifdef QT_TRANSLATION
  !insertmacro ${MACRO} 5 "translations\qtbase_ru.qm"
  !endif
  !insertmacro ${MACRO} 6 "uninstall.exe"
!macroend

; Stops the installation with CODE after telling the user TEXT; .onInstFailed
; rolls back.
!macro Fail CODE TEXT
  StrCpy $ExitCode ${CODE}
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  Abort
!macroend

; A file whose place holds a folder cannot be replaced; a stale ".old" from an
; earlier run is removed so that every ".old" from here on is this run's.
!macro CheckPlace INDEX NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}\*.*"
    !insertmacro Fail ${EXIT_FILES} "Не удаётся записать файл «$INSTDIR\${NAME}»: \
на его месте папка.$\r$\n$\r$\nУстановка прервана, на компьютере ничего не изменилось."
  ${EndIf}
  Delete "$INSTDIR\${NAME}.old"
  ${If} ${FileExists} "$INSTDIR\${NAME}.old"
    !insertmacro Fail ${EXIT_FILES} "Не удаётся удалить файл «$INSTDIR\${NAME}.old».\
$\r$\n$\r$\nУстановка прервана, на компьютере ничего не изменилось."
  ${EndIf}
!macroend

!macro Stage INDEX NAME
  !if "${NAME}" != "uninstall.exe"
    DetailPrint "Копирование: ${NAME}"
    File "/oname=$INSTDIR\${NAME}.new" "${BIN}\${NAME}"
  !endif
!macroend

; Puts NAME.new in the place of NAME, the old NAME moved aside to NAME.old; a
; failure leaves this file as it was.
!macro SwapIn INDEX NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    ClearErrors
    Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}.old"
    ${If} ${Errors}
      !insertmacro Fail ${EXIT_FILES} "Не удаётся заменить файл «$INSTDIR\${NAME}».\
$\r$\n$\r$\nУстановка прервана, изменения отменены."
    ${EndIf}
  ${EndIf}
  ClearErrors
  Rename "$INSTDIR\${NAME}.new" "$INSTDIR\${NAME}"
  ${If} ${Errors}
    Rename "$INSTDIR\${NAME}.old" "$INSTDIR\${NAME}"
    !insertmacro Fail ${EXIT_FILES} "Не удаётся записать файл «$INSTDIR\${NAME}».\
$\r$\n$\r$\nУстановка прервана, изменения отменены."
  ${EndIf}
  StrCpy $Swapped ${INDEX}
!macroend

; Rolls one file back: a file already swapped gets its old version back (or
; goes, when it had none); a staged one goes.
!macro RollBack INDEX NAME
  ${If} ${INDEX} <= $Swapped
    Delete "$INSTDIR\${NAME}"
    ${If} ${FileExists} "$INSTDIR\${NAME}.old"
      Rename "$INSTDIR\${NAME}.old" "$INSTDIR\${NAME}"
    ${EndIf}
  ${EndIf}
  Delete "$INSTDIR\${NAME}.new"
!macroend

!macro DropOld INDEX NAME
  Delete "$INSTDIR\${NAME}.old"
!macroend

!macro UnDelete INDEX NAME
  Delete "$INSTDIR\${NAME}"
!macroend

; Sets $Busy to FILE when a program holds it open against writing: a running
; program, or one that reads it and shares it with nobody.
!macro CheckInUse FILE
  System::Call 'kernel32::CreateFileW(w "${FILE}", i 0x40000000, i 7, p 0, i 3, i 0x80, p 0) \
                p.r9 ?e'
  Pop $8
  ${If} $9 = -1
    ${If} $8 = 32    ; ERROR_SHARING_VIOLATION
    ${OrIf} $8 = 33  ; ERROR_LOCK_VIOLATION
      StrCpy $Busy "${FILE}"
    ${EndIf}
  ${Else}
    System::Call 'kernel32::CloseHandle(p r9)'
  ${EndIf}
!macroend

; Asks the user to close the programs in FOLDER while either runs; on
; "Cancel" (always, when silent) the run stops with EXIT_RUNNING. WHAT is
; "установку" or "удаление".
!macro WaitNotRunning FOLDER WHAT
  Push $8
  Push $9
  ${Do}
    StrCpy $Busy ""
    !insertmacro CheckInUse "${FOLDER}\detector-setup.exe"
    !insertmacro CheckInUse "${FOLDER}\detector-setup-cli.exe"
    ${If} $Busy == ""
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Программа «${PRODUCT}» сейчас \
работает: файл «$Busy» занят.$\r$\n$\r$\nЗакройте все её окна и командные строки, в \
которых работает detector-setup-cli, и нажмите «Повтор». «Отмена» прервёт ${WHAT}; на \
компьютере ничего не изменится." /SD IDCANCEL IDRETRY +3
    StrCpy $ExitCode ${EXIT_RUNNING}
    Abort
  ${Loop}
  Pop $9
  Pop $8
!macroend

; A folder path without the trailing backslash, so that paths compare.
!macro TrimSlash VAR
  ${Do}
    StrCpy $R9 ${VAR} 1 -1
    ${If} $R9 != "\"
      ${Break}
    ${EndIf}
    StrCpy ${VAR} ${VAR} -1
  ${Loop}
!macroend

; --- the installer --------------------------------------------------------------
Function .onInit
  SetShellVarContext all
  ; Qt 6 needs Windows 10: on older Windows the programs would not start.
  ${IfNot} ${AtLeastWin10}
    MessageBox MB_OK|MB_ICONSTOP "Программа «${PRODUCT}» работает в Windows 10 и более \
новых версиях Windows. На этом компьютере её установить нельзя." /SD IDOK
    SetErrorLevel ${EXIT_WINDOWS}
    Quit
  ${EndIf}

  ReadRegStr $OldDir HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $OldVersion HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  !insertmacro TrimSlash $OldDir
  ${If} $OldDir != ""
  ${AndIf} $OldVersion != ""
    ${VersionCompare} "$OldVersion" "${VERSION}" $0
    ${If} $0 == 1
      ${GetParameters} $1
      ClearErrors
      ${GetOptions} "$1" "/DOWNGRADE" $2
      ${If} ${Errors}
        MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "На компьютере установлена \
более новая версия ${THE_PROGRAM}: $OldVersion.$\r$\n$\r$\nЗаменить её более старой \
версией ${VERSION}?" /SD IDNO IDYES +3
        SetErrorLevel ${EXIT_NEWER}
        Quit
      ${EndIf}
    ${EndIf}
  ${EndIf}

  ${If} $OldDir != ""
    StrCpy $DirPageText "Программа «${PRODUCT}» версии $OldVersion уже установлена в \
папке «$OldDir». Установка в ту же папку обновит её; в другую папку — сначала удалит \
прежнюю копию. Файл settings.ini сохранится.$\r$\n$\r$\nНажмите кнопку «Установить», \
чтобы начать установку."
  ${Else}
    StrCpy $DirPageText "Программа «${PRODUCT}» будет установлена в указанную папку. \
Чтобы установить её в другую папку, нажмите кнопку «Обзор» и выберите папку.$\r$\n$\r$\n\
Нажмите кнопку «Установить», чтобы начать установку."
  ${EndIf}
FunctionEnd

Section "Install"
  SetShellVarContext all
  StrCpy $Swapped 0
  StrCpy $CreatedDir 0
  StrCpy $CreatedTranslations 0
  StrCpy $CopiedRules 0
  StrCpy $ExitCode ${EXIT_FILES}
  !insertmacro TrimSlash $INSTDIR
  StrCpy $R0 0   ; 1: the registered copy is in another folder
  ${If} $OldDir != ""
  ${AndIf} $OldDir != $INSTDIR
    StrCpy $R0 1
  ${EndIf}

  ; A running copy would keep its files: ask for it to be closed first.
  !insertmacro WaitNotRunning "$INSTDIR" "установку"
  ${If} $R0 == 1
    !insertmacro WaitNotRunning "$OldDir" "установку"
  ${EndIf}

  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $CreatedDir 1
  ${EndIf}
  !insertmacro ForEachFile CheckPlace
  ClearErrors
  CreateDirectory "$INSTDIR"
  ${If} ${Errors}
    !insertmacro Fail ${EXIT_FILES} "Не удаётся создать папку «$INSTDIR».$\r$\n$\r$\n\
Установка прервана, на компьютере ничего не изменилось."
  ${EndIf}
  SetOutPath "$INSTDIR"
  !ifdef QT_TRANSLATION
  ${IfNot} ${FileExists} "$INSTDIR\translations\*.*"
    StrCpy $CreatedTranslations 1
  ${EndIf}
  CreateDirectory "$INSTDIR\translations"
  !endif

  ; 1. Every new file beside its place. A file that cannot be written stops
  ;    here with NSIS's own question (silently: stop), and .onInstFailed
  ;    removes what was staged.
  SetDetailsPrint listonly
  !insertmacro ForEachFile Stage
  SetDetailsPrint both
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe.new"
  ${If} ${Errors}
    !insertmacro Fail ${EXIT_FILES} "Не удаётся записать файл «$INSTDIR\uninstall.exe».\
$\r$\n$\r$\nУстановка прервана, на компьютере ничего не изменилось."
  ${EndIf}

  ; 2. A copy registered in another folder goes first, with its own
  ;    uninstaller (run in place, so that it can be waited for); its
  ;    firmware rules come along.
  ${If} $R0 == 1
    DetailPrint "Удаление прежней копии из папки «$OldDir»"
    ${If} ${FileExists} "$OldDir\settings.ini"
    ${AndIfNot} ${FileExists} "$INSTDIR\settings.ini"
      ClearErrors
      CopyFiles /SILENT "$OldDir\settings.ini" "$INSTDIR"
      ${If} ${Errors}
        !insertmacro Fail ${EXIT_FILES} "Не удаётся скопировать файл «$OldDir\settings.ini» \
в папку «$INSTDIR».$\r$\n$\r$\nУстановка прервана, на компьютере ничего не изменилось."
      ${EndIf}
      StrCpy $CopiedRules 1
    ${EndIf}
    ${If} ${FileExists} "$OldDir\uninstall.exe"
      ClearErrors
      ExecWait '"$OldDir\uninstall.exe" /S _?=$OldDir' $0
      ${If} ${Errors}
      ${OrIf} $0 != 0
        !insertmacro Fail ${EXIT_OLDCOPY} "Не удаётся удалить прежнюю копию программы из \
папки «$OldDir» (код $0).$\r$\n$\r$\nУстановка прервана."
      ${EndIf}
      ; Run in place, an uninstaller cannot remove itself.
      Delete "$OldDir\uninstall.exe"
      RMDir "$OldDir"
    ${EndIf}
    ; Whatever is left of its registration (this copy's is written below).
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    StrCpy $OldVersion ""
  ${EndIf}

  ; 3. The new files in their places, the old ones aside.
  !insertmacro ForEachFile SwapIn

  ; 4. Registration.
  ClearErrors
  CreateShortcut "${SHORTCUT}" "$INSTDIR\detector-setup.exe" "" "$INSTDIR\detector-setup.exe" 0
  WriteRegStr HKLM "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\detector-setup.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  ${If} ${Errors}
    ; Back as it was: the upgraded copy's own entry, or none.
    ${If} $OldVersion != ""
      WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "$OldVersion"
    ${Else}
      Delete "${SHORTCUT}"
      DeleteRegKey HKLM "${UNINSTALL_KEY}"
      DeleteRegKey HKLM "${SETTINGS_KEY}"
    ${EndIf}
    !insertmacro Fail ${EXIT_FILES} "Не удаётся записать ярлык в меню «Пуск» или запись \
в списке установленных программ.$\r$\n$\r$\nУстановка прервана, изменения отменены."
  ${EndIf}

  ; 5. Done: the replaced files go.
  !insertmacro ForEachFile DropOld
SectionEnd

; After a failed installation (ours or NSIS's own file error): the files as
; they were, nothing of this run left, and the exit code says why.
Function .onInstFailed
  !insertmacro ForEachFile RollBack
  ${If} $CopiedRules == 1
    Delete "$INSTDIR\settings.ini"
  ${EndIf}
  ${If} $CreatedTranslations == 1
    RMDir "$INSTDIR\translations"
  ${EndIf}
  ${If} $CreatedDir == 1
    RMDir "$INSTDIR"
  ${EndIf}
  SetErrorLevel $ExitCode
FunctionEnd

; "Запустить" on the finish page. The installer runs elevated, and a program
; it started directly would inherit its administrator token (and, when an
; administrator's password was typed for a standard user, run as that
; administrator). Explorer, asked to open the program, hands the request to
; the desktop's own Explorer, which starts it as the logged-on user with that
; user's ordinary token.
Function RunAsUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\detector-setup.exe"'
FunctionEnd

; --- the uninstaller ------------------------------------------------------------
Section "Uninstall"
  SetShellVarContext all
  !insertmacro TrimSlash $INSTDIR
  !insertmacro WaitNotRunning "$INSTDIR" "удаление"
  ; Only what the installer put there: settings.ini (and the folder, when it
  ; holds one) stays.
  !insertmacro ForEachFile UnDelete
  RMDir "$INSTDIR\translations"
  RMDir "$INSTDIR"
  ; The Start-menu entry and the Add/Remove Programs entry belong to the
  ; registered copy: the uninstaller of another copy leaves them alone.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  !insertmacro TrimSlash $0
  ${If} $0 == $INSTDIR
    Delete "${SHORTCUT}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${SETTINGS_KEY}"
  ${EndIf}
SectionEnd

Function un.onInit
  StrCpy $ExitCode 2
FunctionEnd

Function un.onUninstFailed
  SetErrorLevel $ExitCode
FunctionEnd
