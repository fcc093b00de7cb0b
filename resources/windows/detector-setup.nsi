; The Windows installer: the window and the command-line tool under Program
; Files, two Start-menu entries (the window, and the window for a series of
; detectors), an uninstaller and the entry in Add/Remove Programs. /S
; installs and uninstalls without a question, for fleets.
;
;   makensis -DVERSION=1.0.0 -DBIN=<folder with the programs, the two licence
;            files and the source archive> -DSOURCE=<the archive's file name>
;            -DICON=<detector-setup.ico> -DOUTFILE=<setup.exe>
;            [-DPROJECT_URL=<address>] [-DFINALIZE=<command>]
;            detector-setup.nsi
;
; FINALIZE, when given, is run on the uninstaller before it is packed and on
; the finished installer, with the file's path in place of %1 (the version
; resource of the uninstaller, and signing: scripts/windows-finalize.sh).
;
; The command line is checked before anything else: the switches are
;   /S              silent: no page, no question (a question takes its
;                   default answer, a failure ends the run)
;   /D=FOLDER       the folder, an absolute path, unquoted, last
;   /DOWNGRADE      a newer installed version may be replaced (silently)
;   /LOG=FILE       what the installer does, step by step, and why it failed,
;                   into FILE (UTF-16 text)
;   /RULES=FILE     an administrator's firmware rules, installed as
;                   settings.ini once the command line's own rules reader
;                   has read them
;   /NOSHORTCUTS    no Start-menu entries (those of an installed copy go)
;   /NCRC           NSIS's own: no check of the installer's integrity
; and nothing else: another word (a lowercase /s, a misspelt /DOWNGRADEX) ends
; the run with EXIT_USAGE before anything changes.
;
; One installation per machine. An install finds the registered one (its
; InstallLocation): into the same folder it upgrades it in place; into another
; folder it removes the old copy first, with that copy's own uninstaller. A
; newer installed version is replaced only when the user agrees (silently:
; only with /DOWNGRADE).
;
; The files are replaced as one step: every target is first checked to be
; replaceable, every new file is written beside its place under a temporary
; name, then the old files are moved aside and the new ones put in their
; place; only then is a copy in another folder removed (last, so that a
; failure up to there leaves it as it was), and the new one registered. That
; the Start-menu entries and the registry keys can be written is proved
; first too, with a probe of each written and removed, so that a copy is
; removed only when its successor can be registered. When anything fails the
; installation is rolled back: the machine keeps the copy it had, and a folder
; this run created goes again. Should the registration fail all the same once
; the other folder's copy is gone, the new files stay (EXIT_UNREGISTERED):
; rolling them back would leave no copy at all.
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
!define EXIT_OLDCOPY 7   ; the copy in another folder could not be removed; rolled back
!define EXIT_USAGE 8     ; the command line is wrong; nothing changed
!define EXIT_RULES 9     ; the /RULES= file is no rules file; nothing changed
!define EXIT_MSI 10      ; a copy installed from the MSI package; nothing changed
!define EXIT_UNREGISTERED 11 ; the old copy removed, the new one's entries could not be
                         ; written: its files stay, unregistered
!define EXIT_BUSY 12     ; another installer or uninstaller of the program is running;
                         ; nothing changed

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
!ifndef SOURCE
  !error "SOURCE (the source archive's name in BIN) must be defined"
!endif
!ifdef FINALIZE
  !uninstfinalize '${FINALIZE} uninstaller "%1"'
  !finalize '${FINALIZE} installer "%1"'
!endif

; VERSION's parts, for the Add/Remove Programs entry.
!searchparse /noerrors "${VERSION}" "" VERSION_MAJOR "." VERSION_MINOR "."
!ifndef VERSION_MINOR
  !error "VERSION must be MAJOR.MINOR.PATCH"
!endif

!define PRODUCT "Настройка датчика"
; The name inside a sentence: «Установка программы «Настройка датчика»».
!define THE_PROGRAM "программы «${PRODUCT}»"
!define PUBLISHER "detector-setup developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\detector-setup"
!define SETTINGS_KEY "Software\detector-setup"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define SERIES "Настройка серии датчиков"
!define SERIES_SHORTCUT "$SMPROGRAMS\${SERIES}.lnk"
!define COMMENTS "Настройка внешнего шлейфа и тампера радиодатчиков через COM-порт"
!define COPYRIGHT "© 2026 the ${PUBLISHER}, MIT License"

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
VIAddVersionKey /LANG=1049 "LegalCopyright" "${COPYRIGHT}"
!ifdef PROJECT_URL
VIAddVersionKey /LANG=1049 "Comments" "${COMMENTS}. ${PROJECT_URL}"
!else
VIAddVersionKey /LANG=1049 "Comments" "${COMMENTS}"
!endif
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
Var Downgrade     ; 1: /DOWNGRADE
Var LogPath       ; /LOG=
Var LogHandle     ; the open log, or ""
Var RulesPath     ; /RULES=, as a full path
Var UsageError    ; what is wrong with the command line
Var Staged        ; 1: settings.ini.new staged from /RULES=
Var Left          ; the uninstaller: the files it could not remove
Var NoShortcuts   ; 1: /NOSHORTCUTS
Var OldGone       ; 1: the copy in another folder has been removed
Var Kept          ; 1: a failure after that: the new files stay
Var AbortText     ; the aborted page's subtitle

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
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "$AbortText"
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

; --- the log and the command line -------------------------------------------------
; A line of the /LOG= file, when there is one.
!macro Log TEXT
  ${If} $LogHandle != ""
    FileWriteUTF16LE $LogHandle "${TEXT}$\r$\n"
  ${EndIf}
!macroend

; A step: in the details list and in the log.
!macro Step TEXT
  DetailPrint "${TEXT}"
  !insertmacro Log "${TEXT}"
!macroend

; The first thing wrong with the command line is the one reported.
!macro UsageError TEXT
  ${If} $UsageError == ""
    StrCpy $UsageError "${TEXT}"
  ${EndIf}
!macroend

; Takes the next argument off the command line in $R1 into $R2, quotes
; removed ("" at the end): arguments are separated by spaces outside quotes.
!macro NextArgument
  StrCpy $R2 ""
  ${Do}
    StrCpy $R3 $R1 1
    ${If} $R3 != " "
    ${AndIf} $R3 != "$\t"
      ${Break}
    ${EndIf}
    StrCpy $R1 $R1 "" 1
  ${Loop}
  StrCpy $R4 0
  ${Do}
    StrCpy $R3 $R1 1
    ${If} $R3 == ""
      ${Break}
    ${EndIf}
    StrCpy $R1 $R1 "" 1
    ${If} $R3 == '"'
      IntOp $R4 1 - $R4
      ${Continue}
    ${EndIf}
    ${If} $R4 == 0
    ${AndIf} $R3 == " "
      ${Break}
    ${EndIf}
    StrCpy $R2 "$R2$R3"
  ${Loop}
!macroend

; Reads the switches of the installer (UN "") or the uninstaller (UN "un"),
; opens the log, and ends the run with EXIT_USAGE when anything is wrong.
; NSIS has already taken /D= (or _?=) off the end of $CMDLINE. Switches are
; case-sensitive, as NSIS reads /S: a lowercase /s is refused (silently,
; since whoever typed it meant no window) instead of opening the wizard.
!macro ReadCommandLine UN
  StrCpy $UsageError ""
  StrCpy $Downgrade 0
  StrCpy $LogPath ""
  StrCpy $LogHandle ""
  StrCpy $RulesPath ""
  StrCpy $NoShortcuts 0
  StrCpy $R1 $CMDLINE
  !insertmacro NextArgument ; the program itself
  ${Do}
    !insertmacro NextArgument
    ${If} $R2 == ""
      ${Break}
    ${EndIf}
    StrCpy $R5 $R2 5
    StrCpy $R6 $R2 7
    StrCpy $R7 $R2 8
    ${If} $R2 S== "/S"
    ${OrIf} $R2 S== "/NCRC"
      ; NSIS's own
    ${ElseIf} $R5 S== "/LOG="
      StrCpy $LogPath $R2 "" 5
      ${If} $LogPath == ""
        !insertmacro UsageError "У ключа /LOG= нет имени файла."
      ${EndIf}
!if "${UN}" == ""
    ${ElseIf} $R2 S== "/DOWNGRADE"
      StrCpy $Downgrade 1
    ${ElseIf} $R2 S== "/NOSHORTCUTS"
      StrCpy $NoShortcuts 1
    ${ElseIf} $R6 S== "/RULES="
      StrCpy $RulesPath $R2 "" 7
      ${If} $RulesPath == ""
        !insertmacro UsageError "У ключа /RULES= нет имени файла."
      ${EndIf}
!endif
    ${ElseIf} $R2 == "/S"
      SetSilent silent
      !insertmacro UsageError "Ключ «$R2» не распознан: тихий режим — /S, заглавной буквой."
    ${Else}
      !insertmacro UsageError "Ключ «$R2» не распознан."
    ${EndIf}
  ${Loop}
!if "${UN}" == ""
  ; /D=: an absolute folder (C:\... or \\server\share\...), last and
  ; unquoted. NSIS takes it off the command line, and a folder it does not
  ; like it drops for the default one, so it is read from the process's own
  ; command line.
  System::Call 'kernel32::GetCommandLineW() w .R1'
  StrCpy $R6 ""
  ${Do}
    StrCpy $R3 $R1 4
    ${If} $R3 == ""
      ${Break}
    ${ElseIf} $R3 S== " /D="
      StrCpy $R6 $R1 "" 4
      StrCpy $R6 "$R6?" ; (a /D= with nothing after it is given too)
      ${Break}
    ${EndIf}
    StrCpy $R1 $R1 "" 1
  ${Loop}
  ${If} $R6 != ""
    StrCpy $R6 $R6 -1
    StrCpy $R5 $R6 2 1
    StrCpy $R4 $R6 2
    Push $R6
    Call HasQuoteOrSwitch
    Pop $R3
    ${If} $R5 != ":\"
    ${AndIf} $R4 != "\\"
      !insertmacro UsageError "Папка «$R6» (/D=) не полный путь: нужен путь от буквы диска, \
без кавычек, например /D=C:\Program Files\Detector Setup."
    ${ElseIf} $R3 == 1
      !insertmacro UsageError "Папка «$R6» (/D=): ключ /D= пишется последним и без кавычек, \
например /D=C:\Program Files\Detector Setup."
    ${Else}
      ; (NSIS itself drops a drive's root for the default folder.)
      Push $R6
      Call ForbiddenFolder
      Pop $R3
      ${If} $R3 != ""
        !insertmacro UsageError "Папка «$R6» (/D=) — $R3: в неё программу не устанавливают. \
Укажите папку программы, например /D=C:\Program Files\Detector Setup."
      ${EndIf}
    ${EndIf}
  ${EndIf}
!else
  ; _?=FOLDER: NSIS takes all that follows it as the folder, so a switch
  ; written after it, or quotes, would name a folder that holds nothing of
  ; ours; it is read from the process's own command line. A /LOG= among what
  ; follows still gets the reason.
  System::Call 'kernel32::GetCommandLineW() w .R1'
  StrCpy $R6 ""
  ${Do}
    StrCpy $R3 $R1 4
    ${If} $R3 == ""
      ${Break}
    ${ElseIf} $R3 S== " _?="
      StrCpy $R6 $R1 "" 4
      StrCpy $R6 "$R6?"
      ${Break}
    ${EndIf}
    StrCpy $R1 $R1 "" 1
  ${Loop}
  ${If} $R6 != ""
    StrCpy $R6 $R6 -1
    Push $R6
    Call un.HasQuoteOrSwitch
    Pop $R3
    ${If} $R3 == 1
      !insertmacro UsageError "Папка «$R6» (_?=): ключ _?= пишется последним и без кавычек, \
например _?=C:\Program Files\Detector Setup."
      ${If} $LogPath == ""
        StrCpy $R1 $R6
        ${Do}
          StrCpy $R3 $R1 6
          ${If} $R3 == ""
            ${Break}
          ${ElseIf} $R3 S== " /LOG="
            StrCpy $R1 $R1 "" 6
            StrCpy $LogPath ""
            ${Do}
              StrCpy $R3 $R1 2
              ${If} $R3 == ""
              ${OrIf} $R3 == " /"
                ${Break}
              ${EndIf}
              StrCpy $R3 $R1 1
              StrCpy $LogPath "$LogPath$R3"
              StrCpy $R1 $R1 "" 1
            ${Loop}
            ${Break}
          ${EndIf}
          StrCpy $R1 $R1 "" 1
        ${Loop}
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ; The folder must be a copy's: the uninstaller run in place, or the folder
  ; it was started for (the copy NSIS runs from the temporary folder, or an
  ; installer's copy of an old one).
  !insertmacro TrimSlash $INSTDIR
  ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
    !insertmacro UsageError "В папке «$INSTDIR» (_?=) нет копии ${THE_PROGRAM}: там нет \
uninstall.exe."
  ${EndIf}
!endif
  ${If} $LogPath != ""
    ClearErrors
    FileOpen $LogHandle $LogPath w
    ${If} ${Errors}
      StrCpy $LogHandle ""
      !insertmacro UsageError "Не удаётся записать журнал «$LogPath» (/LOG=)."
    ${Else}
      FileWriteUTF16LE /BOM $LogHandle ""
!if "${UN}" == ""
      !insertmacro Log "Установка ${THE_PROGRAM}, версия ${VERSION}"
!else
      !insertmacro Log "Удаление ${THE_PROGRAM}, версия ${VERSION}"
!endif
      !insertmacro Log "Командная строка: $CMDLINE"
      !insertmacro Log "Папка: $INSTDIR"
    ${EndIf}
  ${EndIf}
  ${If} $UsageError != ""
    !insertmacro Log "Ошибка в командной строке: $UsageError (код ${EXIT_USAGE})"
!if "${UN}" == ""
    MessageBox MB_OK|MB_ICONSTOP "$UsageError$\r$\n$\r$\nКлючи программы установки: /S, \
/DOWNGRADE, /LOG=ФАЙЛ, /RULES=ФАЙЛ, /NOSHORTCUTS и последним /D=ПАПКА. Установка не начата." /SD IDOK
!else
    MessageBox MB_OK|MB_ICONSTOP "$UsageError$\r$\n$\r$\nКлючи программы удаления: /S и \
/LOG=ФАЙЛ. Удаление не начато." /SD IDOK
!endif
    SetErrorLevel ${EXIT_USAGE}
    Quit
  ${EndIf}
!macroend

; Pushes 1 when the string on the stack holds a quote or " /" (a switch that
; NSIS took into the folder's name), else 0.
!macro HasQuoteOrSwitch UN
Function ${UN}HasQuoteOrSwitch
  Exch $0
  Push $1
  Push $2
  StrCpy $2 0
  ${Do}
    StrCpy $1 $0 1
    ${If} $1 == ""
      ${Break}
    ${EndIf}
    StrCpy $1 $0 2
    ${If} $1 == " /"
    ${OrIf} $1 == ' "'
      StrCpy $2 1
      ${Break}
    ${EndIf}
    StrCpy $1 $0 1
    ${If} $1 == '"'
      StrCpy $2 1
      ${Break}
    ${EndIf}
    StrCpy $0 $0 "" 1
  ${Loop}
  StrCpy $0 $2
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro HasQuoteOrSwitch ""
!insertmacro HasQuoteOrSwitch "un."


; The text of a UTF-8 file (what a program wrote to a file) into VAR, its
; last line end removed; "" when it cannot be read.
!macro ReadUtf8File PATH VAR
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $3 ""
  System::Call 'kernel32::CreateFileW(w "${PATH}", i 0x80000000, i 7, p 0, i 3, i 0, p 0) p.r1'
  ${If} $1 P<> -1
    System::Alloc 4096
    Pop $2
    System::Call 'kernel32::ReadFile(p r1, p r2, i 4095, *i .r0, p 0)'
    System::Call 'kernel32::CloseHandle(p r1)'
    System::Call 'kernel32::MultiByteToWideChar(i 65001, i 0, p r2, i -1, w .r3, i ${NSIS_MAX_STRLEN})'
    System::Free $2
  ${EndIf}
  ${Do}
    StrCpy $1 $3 1 -1
    ${If} $1 != "$\n"
    ${AndIf} $1 != "$\r"
      ${Break}
    ${EndIf}
    StrCpy $3 $3 -1
  ${Loop}
  StrCpy $0 $3
  Pop $3
  Pop $2
  Pop $1
  Exch $0
  Pop ${VAR}
!macroend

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
  !insertmacro ${MACRO} 6 "${SOURCE}"
  !insertmacro ${MACRO} 7 "uninstall.exe"
!macroend

; Inserts MACRO with the path of every source archive in FOLDER: this
; version's, and those an upgrade from an earlier installer left (each
; version's archive has a name of its own).
!macro ForEachArchive FOLDER MACRO
  Push $R7
  Push $R8
  ClearErrors
  FindFirst $R7 $R8 "${FOLDER}\detector-setup-*-source.tar.gz"
  ${DoWhile} $R8 != ""
    !insertmacro ${MACRO} "${FOLDER}\$R8"
    FindNext $R7 $R8
  ${Loop}
  FindClose $R7
  Pop $R8
  Pop $R7
!macroend

; Stops the installation with CODE after telling the user TEXT; .onInstFailed
; rolls back.
!macro Fail CODE TEXT
  StrCpy $ExitCode ${CODE}
  !insertmacro Log "Ошибка: ${TEXT}"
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

; A file to be replaced must be one that can be moved aside: a program that
; holds it open without sharing its deletion (whatever it shares besides)
; would make the swap fail halfway. Checked before anything changes.
!macro CheckReplaceable FILE
  ${If} ${FileExists} "${FILE}"
    System::Call 'kernel32::CreateFileW(w "${FILE}", i 0x10000, i 7, p 0, i 3, i 0x80, p 0) \
                  p.r9 ?e'
    Pop $8
    ${If} $9 P= -1
      !insertmacro Fail ${EXIT_FILES} "Не удаётся заменить файл «${FILE}»: его держит \
открытым другая программа (код ошибки $8).$\r$\n$\r$\nУстановка прервана, на компьютере \
ничего не изменилось."
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r9)'
  ${EndIf}
!macroend
!macro CheckTarget INDEX NAME
  !insertmacro CheckReplaceable "$INSTDIR\${NAME}"
!macroend

; Proves that the Start-menu entry FILE can be written, before anything
; changes: an entry in its place must be one that can be opened for writing
; and deletion (the old copy's uninstaller deletes it, the installer writes
; it); an empty place gets a probe file of that name, deleted as it is closed.
!macro ProbeShortcut FILE
  ${If} ${FileExists} "${FILE}\*.*"
    !insertmacro Fail ${EXIT_FILES} "Не удаётся записать ярлык «${FILE}»: на его месте папка.\
$\r$\n$\r$\nУстановка прервана, на компьютере ничего не изменилось."
  ${EndIf}
  ${If} ${FileExists} "${FILE}"
    ; GENERIC_WRITE | DELETE, OPEN_EXISTING
    System::Call 'kernel32::CreateFileW(w "${FILE}", i 0x40010000, i 7, p 0, i 3, i 0x80, p 0) \
                  p.r9 ?e'
  ${Else}
    ; GENERIC_WRITE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE
    System::Call 'kernel32::CreateFileW(w "${FILE}", i 0x40000000, i 0, p 0, i 1, \
                  i 0x04000080, p 0) p.r9 ?e'
  ${EndIf}
  Pop $8
  ${If} $9 P= -1
    !insertmacro Fail ${EXIT_FILES} "Не удаётся записать ярлык «${FILE}» (код ошибки $8).\
$\r$\n$\r$\nУстановка прервана, на компьютере ничего не изменилось."
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p r9)'
!macroend

; Proves that the registry key KEY (under HKLM) can be written: a probe value
; written and deleted, and the key too when it is empty then (as when the
; probe made it).
!macro ProbeKey KEY
  ClearErrors
  WriteRegStr HKLM "${KEY}" "detector-setup-probe" "1"
  ${If} ${Errors}
    !insertmacro Fail ${EXIT_FILES} "Не удаётся записать раздел реестра «HKLM\${KEY}».\
$\r$\n$\r$\nУстановка прервана, на компьютере ничего не изменилось."
  ${EndIf}
  DeleteRegValue HKLM "${KEY}" "detector-setup-probe"
  ; (only a key without values and subkeys)
  DeleteRegKey /ifempty HKLM "${KEY}"
!macroend

!macro Stage INDEX NAME
  !if "${NAME}" != "uninstall.exe"
    !insertmacro Log "Копирование: ${NAME}"
    File "/oname=$INSTDIR\${NAME}.new" "${BIN}\${NAME}"
  !endif
!macroend

; Puts NAME.new in the place of NAME, the old NAME moved aside to NAME.old; a
; failure leaves this file as it was.
!macro SwapIn INDEX NAME
  !insertmacro Log "Замена: ${NAME}"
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

; Another version's source archive, once this one's is in place.
!macro DropOtherArchive FILE
  ${If} "${FILE}" != "$INSTDIR\${SOURCE}"
    !insertmacro Log "Удаление: ${FILE}"
    Delete "${FILE}"
  ${EndIf}
!macroend
!macro DropArchive FILE
  Delete "${FILE}"
!macroend

; The uninstaller's steps for a file (uninstall.exe is its own step).
; A file that goes must be one that can go: not held open by a program that
; does not share its deletion. Checked before anything is removed.
!macro CheckRemovable FILE
  ${If} ${FileExists} "${FILE}"
    System::Call 'kernel32::CreateFileW(w "${FILE}", i 0x10000, i 7, p 0, i 3, i 0x80, p 0) \
                  p.r9 ?e'
    Pop $8
    ${If} $9 P= -1
      !insertmacro Fail ${EXIT_FILES} "Не удаётся удалить файл «${FILE}»: его держит \
открытым другая программа (код ошибки $8).$\r$\n$\r$\nУдаление прервано, на компьютере \
ничего не изменилось."
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r9)'
  ${EndIf}
!macroend
!macro UnCheck INDEX NAME
  !if "${NAME}" != "uninstall.exe"
    !insertmacro CheckRemovable "$INSTDIR\${NAME}"
  !endif
!macroend
!macro UnDelete INDEX NAME
  !if "${NAME}" != "uninstall.exe"
    Delete "$INSTDIR\${NAME}"
  !endif
!macroend
; Adds FILE to $Left when it is still there.
!macro LeftFile FILE
  ${If} ${FileExists} "${FILE}"
    ${If} $Left == ""
      StrCpy $Left "«${FILE}»"
    ${Else}
      StrCpy $Left "$Left, «${FILE}»"
    ${EndIf}
  ${EndIf}
!macroend
!macro UnLeft INDEX NAME
  !if "${NAME}" != "uninstall.exe"
    !insertmacro LeftFile "$INSTDIR\${NAME}"
  !endif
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
    !insertmacro Log "Программа работает: файл «$Busy» занят."
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Программа «${PRODUCT}» \
сейчас работает: файл «$Busy» занят.$\r$\n$\r$\nЗакройте все её окна и командные строки, в \
которых работает detector-setup-cli, и нажмите «Повтор». «Отмена» прервёт ${WHAT}; на \
компьютере ничего не изменится." /SD IDCANCEL IDRETRY`
      StrCpy $ExitCode ${EXIT_RUNNING}
      !insertmacro Log "Прервано: программа работает (код ${EXIT_RUNNING}); ничего не изменилось."
      Abort
    ${EndIf}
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

; (ForbiddenFolder) $0 says so when $1 is the folder the environment variable
; NAME names (with TAIL after it).
!macro SystemFolderFrom NAME TAIL
  ${If} $0 == ""
    ReadEnvStr $3 ${NAME}
    ${If} $3 != ""
      GetFullPathName $3 "$3${TAIL}"
      !insertmacro TrimSlash $3
      ${If} $1 == $3
        StrCpy $0 "системная папка «$1»"
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; Pushes what the folder on the stack is when it is no place for the
; programs, or "": a drive's or a share's root, the Windows folder or a
; folder inside it, or Program Files, Common Files, ProgramData or Users
; itself. The path is made full (".." resolved) and long (an 8.3 name
; expanded) first.
Function ForbiddenFolder
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $R9
  System::Call 'kernel32::GetFullPathNameW(w r0, i ${NSIS_MAX_STRLEN}, w .r1, p 0) i .r2'
  ${If} $2 = 0
    StrCpy $1 $0
  ${EndIf}
  System::Call 'kernel32::GetLongPathNameW(w r1, w .r3, i ${NSIS_MAX_STRLEN}) i .r2'
  ${If} $2 <> 0
    StrCpy $1 $3
  ${EndIf}
  !insertmacro TrimSlash $1
  StrCpy $0 ""
  StrCpy $2 $1 "" 1
  StrCpy $3 $1 2
  ${If} $2 == ":"
    StrCpy $0 "корень диска"
  ${ElseIf} $3 == "\\"
    ; \\server\share: one backslash after the server's name
    StrCpy $2 $1 "" 2
    StrCpy $3 0
    ${Do}
      StrCpy $R9 $2 1
      ${If} $R9 == ""
        ${Break}
      ${ElseIf} $R9 == "\"
        IntOp $3 $3 + 1
      ${EndIf}
      StrCpy $2 $2 "" 1
    ${Loop}
    ${If} $3 < 2
      StrCpy $0 "корень общей папки"
    ${EndIf}
  ${EndIf}
  ${If} $0 == ""
    StrLen $3 $WINDIR
    StrCpy $2 $1 $3
    ${If} $2 == $WINDIR
      StrCpy $2 $1 1 $3
      ${If} $2 == ""
      ${OrIf} $2 == "\"
        StrCpy $0 "папка Windows"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $1 == $PROGRAMFILES64
  ${OrIf} $1 == $PROGRAMFILES32
  ${OrIf} $1 == $COMMONFILES64
  ${OrIf} $1 == $COMMONFILES32
  ${OrIf} $1 == $APPDATA
    StrCpy $0 "системная папка «$1»"
  ${EndIf}
  !insertmacro SystemFolderFrom ProgramFiles ""
  !insertmacro SystemFolderFrom ProgramFiles(x86) ""
  !insertmacro SystemFolderFrom ProgramW6432 ""
  !insertmacro SystemFolderFrom CommonProgramFiles ""
  !insertmacro SystemFolderFrom CommonProgramFiles(x86) ""
  !insertmacro SystemFolderFrom CommonProgramW6432 ""
  !insertmacro SystemFolderFrom ProgramData ""
  !insertmacro SystemFolderFrom PUBLIC "\.."
  Pop $R9
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The folder page takes no folder the command line would refuse.
Function .onVerifyInstDir
  Push $INSTDIR
  Call ForbiddenFolder
  Pop $0
  ${If} $0 != ""
    Abort
  ${EndIf}
FunctionEnd

; One installer or uninstaller of the program at a time, on the whole machine
; (all sessions): a second one ends with EXIT_BUSY before it changes anything.
; The uninstaller an installer runs for the copy it moves is the installer's
; own step: the variable MOVING tells it so, and it takes no turn of its own.
!define ONE_AT_A_TIME "Global\detector-setup-installation"
!define MOVING "DETECTOR_SETUP_MOVING"
!macro OneAtATime WHAT
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${ONE_AT_A_TIME}") p .r0 ?e'
  Pop $1
  ${If} $1 = 183 ; ERROR_ALREADY_EXISTS
  ${OrIf} $0 P= 0
    !insertmacro Log "Ошибка: уже работает другая программа установки или удаления ${THE_PROGRAM} \
(код ${EXIT_BUSY}); ничего не изменилось."
    MessageBox MB_OK|MB_ICONSTOP "Уже работает другая программа установки или удаления \
${THE_PROGRAM}. Дождитесь её окончания и запустите ${WHAT} ещё раз." /SD IDOK
    SetErrorLevel ${EXIT_BUSY}
    Quit
  ${EndIf}
!macroend

; --- the installer --------------------------------------------------------------
Function .onInit
  SetShellVarContext all
  StrCpy $AbortText "Установка не выполнена, изменения отменены."
  !insertmacro ReadCommandLine ""
  !insertmacro OneAtATime "установку"
  ; Qt 6 needs Windows 10: on older Windows the programs would not start.
  ${IfNot} ${AtLeastWin10}
    !insertmacro Log "Ошибка: Windows старше 10 (код ${EXIT_WINDOWS}); ничего не изменилось."
    MessageBox MB_OK|MB_ICONSTOP "Программа «${PRODUCT}» работает в Windows 10 и более \
новых версиях Windows. На этом компьютере её установить нельзя." /SD IDOK
    SetErrorLevel ${EXIT_WINDOWS}
    Quit
  ${EndIf}

  ; The administrator's firmware rules, read by the command line's own rules
  ; reader (the one both programs read settings.ini with) before anything
  ; is installed. Its message goes to a file, which is UTF-8.
  ${If} $RulesPath != ""
    GetFullPathName $0 $RulesPath
    ${If} $0 != ""
      StrCpy $RulesPath $0
    ${EndIf}
    InitPluginsDir
    File "/oname=$PLUGINSDIR\detector-setup-cli.exe" "${BIN}\detector-setup-cli.exe"
    nsExec::Exec '"$SYSDIR\cmd.exe" /d /c ""$PLUGINSDIR\detector-setup-cli.exe" rules \
--rules "$RulesPath" >nul 2>"$PLUGINSDIR\rules.txt""'
    Pop $0
    ${If} $0 != 0
      !insertmacro ReadUtf8File "$PLUGINSDIR\rules.txt" $1
      ${If} $1 == ""
        StrCpy $1 "(проверка не запустилась: $0)"
      ${EndIf}
      !insertmacro Log "Ошибка: файл правил «$RulesPath» не принят: $1 (код ${EXIT_RULES}); \
ничего не изменилось."
      MessageBox MB_OK|MB_ICONSTOP "Файл правил «$RulesPath» (/RULES=) не принят:$\r$\n$1\
$\r$\n$\r$\nУстановка не начата, на компьютере ничего не изменилось." /SD IDOK
      SetErrorLevel ${EXIT_RULES}
      Quit
    ${EndIf}
    !insertmacro Log "Файл правил «$RulesPath» прочитан; он будет установлен как settings.ini."
  ${EndIf}

  ; One installation per machine: a copy from the MSI package is the MSI's
  ; to upgrade or remove.
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "MsiInstallDir"
  ${If} $0 != ""
    !insertmacro Log "Ошибка: установлена копия из пакета MSI в папке «$0» (код ${EXIT_MSI}); \
ничего не изменилось."
    MessageBox MB_OK|MB_ICONSTOP "Программа «${PRODUCT}» уже установлена из пакета MSI в папку \
«$0». Обновите её новым пакетом MSI или удалите в «Установке и удалении программ», а затем \
запустите эту программу установки." /SD IDOK
    SetErrorLevel ${EXIT_MSI}
    Quit
  ${EndIf}

  ReadRegStr $OldDir HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $OldVersion HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  !insertmacro TrimSlash $OldDir
  ${If} $OldDir != ""
    !insertmacro Log "Установлена версия $OldVersion в папке «$OldDir»."
  ${EndIf}
  ${If} $OldDir != ""
  ${AndIf} $OldVersion != ""
    ${VersionCompare} "$OldVersion" "${VERSION}" $0
    ${If} $0 == 1
    ${AndIf} $Downgrade != 1
      ${IfNot} ${Cmd} `MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "На компьютере \
установлена более новая версия ${THE_PROGRAM}: $OldVersion.$\r$\n$\r$\nЗаменить её более \
старой версией ${VERSION}?" /SD IDNO IDYES`
        !insertmacro Log "Прервано: установлена более новая версия $OldVersion \
(код ${EXIT_NEWER}); ничего не изменилось."
        SetErrorLevel ${EXIT_NEWER}
        Quit
      ${EndIf}
    ${EndIf}
  ${EndIf}

  ${If} $OldDir != ""
    StrCpy $DirPageText "Программа «${PRODUCT}» версии $OldVersion уже установлена в \
папке «$OldDir». Установка в ту же папку обновит её; в другую папку — удалит \
прежнюю копию, когда новая будет на месте. Файл settings.ini сохранится.$\r$\n$\r$\n\
Нажмите кнопку «Установить», чтобы начать установку."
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
  StrCpy $Staged 0
  StrCpy $OldGone 0
  StrCpy $Kept 0
  StrCpy $ExitCode ${EXIT_FILES}
  !insertmacro TrimSlash $INSTDIR
  !insertmacro Step "Установка в папку «$INSTDIR»"
  ; (the registered folder too, should an earlier version have been put there)
  Push $INSTDIR
  Call ForbiddenFolder
  Pop $0
  ${If} $0 != ""
    !insertmacro Fail ${EXIT_USAGE} "Папка «$INSTDIR» — $0: в неё программу не \
устанавливают.$\r$\n$\r$\nУстановка прервана, на компьютере ничего не изменилось. Укажите \
папку программы (/D=ПАПКА)."
  ${EndIf}
  StrCpy $R0 0   ; 1: the registered copy is in another folder
  ${If} $OldDir != ""
  ${AndIf} $OldDir != $INSTDIR
    StrCpy $R0 1
  ${EndIf}

  ; 1. Checks, before anything changes. A running copy would keep its files:
  ;    ask for it to be closed first. Every file to be replaced must be
  ;    one that can be moved aside, and the registration of step 5 must be
  ;    one that can be written.
  !insertmacro WaitNotRunning "$INSTDIR" "установку"
  ${If} $R0 == 1
    !insertmacro WaitNotRunning "$OldDir" "установку"
  ${EndIf}
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $CreatedDir 1
  ${EndIf}
  !insertmacro ForEachFile CheckPlace
  !insertmacro ForEachFile CheckTarget
  ${If} $RulesPath != ""
    !insertmacro CheckPlace 0 "settings.ini"
    !insertmacro CheckReplaceable "$INSTDIR\settings.ini"
  ${EndIf}
  !insertmacro ProbeShortcut "${SHORTCUT}"
  !insertmacro ProbeShortcut "${SERIES_SHORTCUT}"
  !insertmacro ProbeKey "${UNINSTALL_KEY}"
  !insertmacro ProbeKey "${SETTINGS_KEY}"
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

  ; 2. Every new file beside its place. A file that cannot be written stops
  ;    here with NSIS's own question (silently: stop), and .onInstFailed
  ;    removes what was staged.
  !insertmacro Step "Копирование файлов"
  SetDetailsPrint listonly
  !insertmacro ForEachFile Stage
  SetDetailsPrint both
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe.new"
  ${If} ${Errors}
    !insertmacro Fail ${EXIT_FILES} "Не удаётся записать файл «$INSTDIR\uninstall.exe».\
$\r$\n$\r$\nУстановка прервана, на компьютере ничего не изменилось."
  ${EndIf}
  ${If} $RulesPath != ""
    !insertmacro Log "Копирование: settings.ini из «$RulesPath»"
    StrCpy $Staged 1
    System::Call 'kernel32::CopyFileW(w "$RulesPath", w "$INSTDIR\settings.ini.new", i 0) i.r0'
    ${If} $0 == 0
      !insertmacro Fail ${EXIT_FILES} "Не удаётся скопировать файл «$RulesPath» в папку \
«$INSTDIR».$\r$\n$\r$\nУстановка прервана, на компьютере ничего не изменилось."
    ${EndIf}
  ${EndIf}

  ; 3. The new files in their places, the old ones aside.
  !insertmacro Step "Замена файлов"
  !insertmacro ForEachFile SwapIn
  ${If} $Staged == 1
    !insertmacro Log "Замена: settings.ini"
    ${If} ${FileExists} "$INSTDIR\settings.ini"
      ClearErrors
      Rename "$INSTDIR\settings.ini" "$INSTDIR\settings.ini.old"
      ${If} ${Errors}
        !insertmacro Fail ${EXIT_FILES} "Не удаётся заменить файл «$INSTDIR\settings.ini».\
$\r$\n$\r$\nУстановка прервана, изменения отменены."
      ${EndIf}
    ${EndIf}
    StrCpy $Staged 2
    ClearErrors
    Rename "$INSTDIR\settings.ini.new" "$INSTDIR\settings.ini"
    ${If} ${Errors}
      !insertmacro Fail ${EXIT_FILES} "Не удаётся записать файл «$INSTDIR\settings.ini».\
$\r$\n$\r$\nУстановка прервана, изменения отменены."
    ${EndIf}
  ${EndIf}

  ; 4. A copy registered in another folder goes last, with its own
  ;    uninstaller (run in place, so that it can be waited for), which
  ;    changes nothing when it fails; its firmware rules come along first,
  ;    unless /RULES= brought others.
  ${If} $R0 == 1
    ${If} $Staged == 0
    ${AndIf} ${FileExists} "$OldDir\settings.ini"
    ${AndIfNot} ${FileExists} "$INSTDIR\settings.ini"
      !insertmacro Log "Копирование: settings.ini из «$OldDir»"
      StrCpy $CopiedRules 1
      System::Call 'kernel32::CopyFileW(w "$OldDir\settings.ini", w "$INSTDIR\settings.ini", \
                    i 1) i.r0'
      ${If} $0 == 0
        !insertmacro Fail ${EXIT_FILES} "Не удаётся скопировать файл «$OldDir\settings.ini» \
в папку «$INSTDIR».$\r$\n$\r$\nУстановка прервана, изменения отменены."
      ${EndIf}
    ${EndIf}
    !insertmacro Step "Удаление прежней копии из папки «$OldDir»"
    ${If} ${FileExists} "$OldDir\uninstall.exe"
      ; Its uninstaller runs from a copy in this installer's own temporary
      ; folder (which goes when the installer ends), so that it removes its
      ; own file too and leaves nothing to remove later.
      InitPluginsDir
      StrCpy $0 ""
      ClearErrors
      CopyFiles /SILENT "$OldDir\uninstall.exe" "$PLUGINSDIR\old-uninstall.exe"
      ${IfNot} ${Errors}
        System::Call 'kernel32::SetEnvironmentVariableW(w "${MOVING}", w "1")'
        ExecWait '"$PLUGINSDIR\old-uninstall.exe" /S _?=$OldDir' $0
        System::Call 'kernel32::SetEnvironmentVariableW(w "${MOVING}", p 0)'
      ${EndIf}
      ${If} ${Errors}
      ${OrIf} $0 != 0
        !insertmacro Fail ${EXIT_OLDCOPY} "Не удаётся удалить прежнюю копию программы из \
папки «$OldDir» (код $0).$\r$\n$\r$\nУстановка прервана, изменения отменены: прежняя копия \
осталась на месте."
      ${EndIf}
      Delete "$PLUGINSDIR\old-uninstall.exe"
      ; (An older uninstaller left the source archives of the versions before.)
      Delete "$OldDir\uninstall.exe"
      !insertmacro ForEachArchive "$OldDir" DropArchive
      RMDir "$OldDir\translations"
      RMDir "$OldDir"
    ${EndIf}
    ; Whatever is left of its registration (this copy's is written below).
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    StrCpy $OldVersion ""
    StrCpy $OldGone 1
  ${EndIf}

  ; 5. Registration.
  !insertmacro Step "Запись ярлыков и записи в списке установленных программ"
  ; (GetTime clears the error flag: first.)
  ${GetTime} "" "L" $1 $2 $3 $4 $5 $6 $7
  StrCpy $R8 "$3$2$1"
  ClearErrors
  ${If} $NoShortcuts == 1
    ; (an installed copy's go)
    Delete "${SHORTCUT}"
    Delete "${SERIES_SHORTCUT}"
  ${Else}
    CreateShortcut "${SHORTCUT}" "$INSTDIR\detector-setup.exe" "" "$INSTDIR\detector-setup.exe" 0
    CreateShortcut "${SERIES_SHORTCUT}" "$INSTDIR\detector-setup.exe" "--series" \
                   "$INSTDIR\detector-setup.exe" 0
  ${EndIf}
  WriteRegStr HKLM "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Comments" "${COMMENTS}"
  !ifdef PROJECT_URL
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${PROJECT_URL}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "${PROJECT_URL}"
  !endif
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\detector-setup.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; Run in place (_?=), the uninstaller is the process its caller waits for,
  ; and its exit code is the caller's.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" _?=$INSTDIR'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" \
              '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  ; As Windows Installer writes them for a package: the day of the
  ; installation (local, YYYYMMDD), the version's parts, the language.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallDate" "$R8"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" ${VERSION_MAJOR}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" ${VERSION_MINOR}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Language" 1049
  ${If} ${Errors}
    ${If} $OldGone == 1
      ; Proved writable in step 1, and yet: the old copy is gone, so the new
      ; files stay (and what of their registration was written).
      StrCpy $Kept 1
      StrCpy $AbortText "Программа установлена, но не зарегистрирована: запустите установку \
ещё раз."
      !insertmacro Fail ${EXIT_UNREGISTERED} "Не удаётся записать ярлык в меню «Пуск» или \
запись в списке установленных программ.$\r$\n$\r$\nПрежняя копия из папки «$OldDir» уже \
удалена, поэтому новые файлы оставлены в папке «$INSTDIR»: программа работает, но её может не \
быть в меню «Пуск» и в списке установленных программ. Запустите установку ещё раз."
    ${EndIf}
    ; Back as it was: the upgraded copy's own entry, or none.
    ${If} $OldVersion != ""
      WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "$OldVersion"
    ${Else}
      Delete "${SHORTCUT}"
      Delete "${SERIES_SHORTCUT}"
      DeleteRegKey HKLM "${UNINSTALL_KEY}"
      DeleteRegKey HKLM "${SETTINGS_KEY}"
    ${EndIf}
    !insertmacro Fail ${EXIT_FILES} "Не удаётся записать ярлык в меню «Пуск» или запись \
в списке установленных программ.$\r$\n$\r$\nУстановка прервана, изменения отменены."
  ${EndIf}

  ; 6. Done: the replaced files go, and the source archives of the versions
  ;    before.
  !insertmacro ForEachFile DropOld
  Delete "$INSTDIR\settings.ini.old"
  !insertmacro ForEachArchive "$INSTDIR" DropOtherArchive
SectionEnd

Function .onInstSuccess
  !insertmacro Log "Установка завершена (код 0)."
FunctionEnd

; After a failed installation (ours or NSIS's own file error): the files as
; they were, nothing of this run left, and the exit code says why.
Function .onInstFailed
  ${If} $Kept == 1
    ; The old copy is gone: the new files stay, the replaced ones go.
    !insertmacro ForEachFile DropOld
    Delete "$INSTDIR\settings.ini.old"
    !insertmacro Log "Установка не закончена (код $ExitCode): файлы оставлены в папке \
«$INSTDIR», ярлыки и запись в списке установленных программ записаны не полностью."
    SetErrorLevel $ExitCode
    Return
  ${EndIf}
  !insertmacro ForEachFile RollBack
  ${If} $Staged == 2
    Delete "$INSTDIR\settings.ini"
    ${If} ${FileExists} "$INSTDIR\settings.ini.old"
      Rename "$INSTDIR\settings.ini.old" "$INSTDIR\settings.ini"
    ${EndIf}
  ${EndIf}
  ${If} $Staged != 0
    Delete "$INSTDIR\settings.ini.new"
  ${EndIf}
  ${If} $CopiedRules == 1
    Delete "$INSTDIR\settings.ini"
  ${EndIf}
  ; The folder being the installer's current one could not go.
  SetOutPath "$TEMP"
  ${If} $CreatedTranslations == 1
    RMDir "$INSTDIR\translations"
  ${EndIf}
  ${If} $CreatedDir == 1
    RMDir "$INSTDIR"
  ${EndIf}
  !insertmacro Log "Установка не выполнена (код $ExitCode); изменения отменены."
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
  StrCpy $Kept 0
  !insertmacro TrimSlash $INSTDIR
  !insertmacro Step "Удаление из папки «$INSTDIR»"
  !insertmacro WaitNotRunning "$INSTDIR" "удаление"
  ; 1. Every file that goes must be one that can go: checked before anything
  ;    is removed. Only what the installer put there goes: settings.ini (and
  ;    the folder, when it holds one) stays.
  !insertmacro ForEachFile UnCheck
  !insertmacro ForEachArchive "$INSTDIR" CheckRemovable
  StrCpy $R0 0   ; 1: run in place, this program's own file cannot go yet
  ${If} $EXEPATH == "$INSTDIR\uninstall.exe"
    StrCpy $R0 1
  ${Else}
    !insertmacro CheckRemovable "$INSTDIR\uninstall.exe"
  ${EndIf}

  ; 2. The files; whatever is still there (something opened a file since the
  ;    check) keeps the entries and the uninstaller, so that the uninstall
  ;    can be run again, and the exit code says so.
  !insertmacro ForEachFile UnDelete
  !insertmacro ForEachArchive "$INSTDIR" DropArchive
  StrCpy $Left ""
  !insertmacro ForEachFile UnLeft
  !insertmacro ForEachArchive "$INSTDIR" LeftFile
  ${If} $Left != ""
    StrCpy $Kept 1
    !insertmacro Fail ${EXIT_FILES} "Не удаётся удалить: $Left.$\r$\n$\r$\nПрограмма удалена \
не полностью: ярлыки, запись в списке установленных программ и uninstall.exe оставлены, чтобы \
удаление можно было повторить."
  ${EndIf}
  SetOutPath "$TEMP"
  ${If} $R0 == 0
    Delete "$INSTDIR\uninstall.exe"
    !insertmacro LeftFile "$INSTDIR\uninstall.exe"
    ${If} $Left != ""
      StrCpy $Kept 1
      !insertmacro Fail ${EXIT_FILES} "Не удаётся удалить: $Left.$\r$\n$\r$\nПрограмма \
удалена не полностью: ярлыки и запись в списке установленных программ оставлены."
    ${EndIf}
  ${Else}
    ; Run in place (_?=, as the registered entries run it), this program
    ; cannot delete its own file while it runs: a hidden command interpreter
    ; of the system's removes it, and then the folder when nothing else is in
    ; it, once this program has ended (it tries once a second for 30 s).
    ; Nothing is left for a restart to remove.
    !insertmacro Log "uninstall.exe и папка будут удалены, когда программа удаления закончит."
    ExecShell "open" "$SYSDIR\cmd.exe" '/d /q /c "(for /l %i in (1,1,30) do (if exist \
"$INSTDIR\uninstall.exe" ($SYSDIR\ping.exe -n 2 127.0.0.1 >nul & del /f /q \
"$INSTDIR\uninstall.exe" 2>nul))) & rmdir "$INSTDIR\translations" 2>nul & \
rmdir "$INSTDIR" 2>nul"' SW_HIDE
  ${EndIf}
  RMDir "$INSTDIR\translations"
  RMDir "$INSTDIR"
  ; The Start-menu entries and the Add/Remove Programs entry belong to the
  ; registered copy: the uninstaller of another copy leaves them alone.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  !insertmacro TrimSlash $0
  ${If} $0 == $INSTDIR
    !insertmacro Log "Удаление ярлыков и записи в списке установленных программ"
    Delete "${SHORTCUT}"
    Delete "${SERIES_SHORTCUT}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${SETTINGS_KEY}"
  ${EndIf}
SectionEnd

Function un.onInit
  SetShellVarContext all
  StrCpy $ExitCode 2
  !insertmacro ReadCommandLine un
  ReadEnvStr $0 ${MOVING}
  ${If} $0 == ""
    !insertmacro OneAtATime "удаление"
  ${EndIf}
FunctionEnd

Function un.onUninstSuccess
  !insertmacro Log "Удаление завершено (код 0)."
FunctionEnd

Function un.onUninstFailed
  ${If} $Kept == 1
    !insertmacro Log "Удаление не закончено (код $ExitCode): файлы, названные выше, остались."
  ${Else}
    !insertmacro Log "Удаление не выполнено (код $ExitCode)."
  ${EndIf}
  SetErrorLevel $ExitCode
FunctionEnd
