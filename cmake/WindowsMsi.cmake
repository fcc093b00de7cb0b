# Builds the Windows Installer package from its filled-in source
# (resources/windows/detector-setup.wxs.in) with wixl, then, with msibuild
# (both from msitools), sets the database's code page to 1251 and puts in the
# Russian texts, which wixl does not write right: the tables hold them as
# DS_* names until then; last, the summary information in that code page
# (scripts/msi-summary.py, python3).
#
#   cmake -DWIXL=<wixl> -DMSIBUILD=<msibuild> -DWXS=<detector-setup.wxs>
#         -DOUT=<package.msi> -P WindowsMsi.cmake
#
# Run in the folder of WXS: the paths in it are relative to it.
set(product "Настройка датчика")
set(texts
    "Property|Value|Property|ProductName|${product}"
    "Property|Value|Property|ARPCOMMENTS|Настройка внешнего шлейфа и тампера радиодатчиков через COM-порт"
    "Shortcut|Name|Shortcut|WindowShortcut|${product}"
    "Shortcut|Name|Shortcut|SeriesShortcut|Настройка серии датчиков"
    "LaunchCondition|Description|Condition|NOT NEWERFOUND|На компьютере установлена более новая версия программы «${product}». Чтобы установить эту, сначала удалите её."
    "LaunchCondition|Description|Condition|NOT SETUPEXEDIR|Программа «${product}» уже установлена программой установки detector-setup-…-setup.exe в папку «[SETUPEXEDIR]». Удалите её в «Установке и удалении программ», затем установите этот пакет.")

file(REMOVE ${OUT})
execute_process(COMMAND ${WIXL} -a x64 -o ${OUT} ${WXS} RESULT_VARIABLE failed)
if(failed OR NOT EXISTS ${OUT})
    message(FATAL_ERROR "wixl failed on ${WXS}")
endif()
get_filename_component(dir ${OUT} DIRECTORY)
set(codepage ${dir}/_ForceCodepage.idt)
file(WRITE ${codepage} "\r\n\r\n1251\t_ForceCodepage\r\n")
set(arguments -i ${codepage})
foreach(text IN LISTS texts)
    string(REPLACE "|" ";" fields "${text}")
    list(GET fields 0 table)
    list(GET fields 1 column)
    list(GET fields 2 key)
    list(GET fields 3 row)
    list(GET fields 4 value)
    list(APPEND arguments -q
         "UPDATE `${table}` SET `${column}` = '${value}' WHERE `${key}` = '${row}'")
endforeach()
# The properties a command line may set that the installation's server side
# must see (wixl secures only the upgrade's own): a deployment that installs
# per machine for a user without administrator rights passes them on.
list(APPEND arguments -q
     "UPDATE `Property` SET `Value` = 'OLDERFOUND\;NEWERFOUND\;INSTALLDIR\;RULES\;NOSHORTCUTS' WHERE `Property` = 'SecureCustomProperties'")
# NOSHORTCUTS=1 installs no Start-menu entries (wixl writes no component
# conditions).
list(APPEND arguments -q
     "UPDATE `Component` SET `Condition` = 'NOT NOSHORTCUTS' WHERE `Component` = 'Shortcuts'")
# The check for running copies: the program RunningCheck of the Binary table
# (2), run at once (before the script), its exit code checked.
list(APPEND arguments -q
     "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('CheckRunning', 2, 'RunningCheck', '\"[INSTALLDIR].\" \"[PREVIOUSDIR].\"')")
# The rollback and the commit action of the RULES copy (wixl writes every
# action of the script as a deferred one): a program named by a property
# (50), its exit code ignored (64), in the script (1024), as the system
# (2048), and rollback (256) or commit (512).
list(APPEND arguments
     -q "UPDATE `CustomAction` SET `Type` = 3442 WHERE `Action` = 'RestoreRules'"
     -q "UPDATE `CustomAction` SET `Type` = 3698 WHERE `Action` = 'CommitRules'")
# The upgrade's own row takes the package's version too (wixl drops
# IncludeMaximum): another build of the same version, with a product code of
# its own, replaces the installed copy instead of installing beside it. The
# attributes are part of the row's key, so the row is written anew: 768 is
# IncludeMinimum (256) and IncludeMaximum (512).
file(READ ${WXS} wxs)
if(NOT wxs MATCHES "<Upgrade Id=\"([0-9A-F-]+)\">")
    message(FATAL_ERROR "no upper-case Upgrade Id in ${WXS}")
endif()
set(upgrade_code "{${CMAKE_MATCH_1}}")
if(NOT wxs MATCHES "<UpgradeVersion Minimum=\"([^\"]+)\" Maximum=\"([^\"]+)\"[^>]*Property=\"OLDERFOUND\"")
    message(FATAL_ERROR "no OLDERFOUND row in ${WXS}")
endif()
list(APPEND arguments
     -q "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'OLDERFOUND'"
     -q "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('${upgrade_code}', '${CMAKE_MATCH_1}', '${CMAKE_MATCH_2}', 768, 'OLDERFOUND')")
# The two programs' versions and language (their version resources), so that
# Windows Installer compares versions, not checksums (a versioned file has no
# hash row), and inventories show them.
if(NOT wxs MATCHES "<Product [^>]*Version=\"([0-9.]+)\"")
    message(FATAL_ERROR "no product version in ${WXS}")
endif()
set(product_version ${CMAKE_MATCH_1})
foreach(program Window CommandLine)
    list(APPEND arguments
         -q "UPDATE `File` SET `Version` = '${product_version}.0', `Language` = '1049' WHERE `File` = '${program}'"
         -q "DELETE FROM `MsiFileHash` WHERE `File_` = '${program}'")
endforeach()
execute_process(COMMAND ${MSIBUILD} ${OUT} ${arguments} RESULT_VARIABLE failed)
file(REMOVE ${codepage})
if(failed)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "msibuild failed on ${OUT}")
endif()

# The summary information (Explorer's properties, inventory tools): wixl
# writes its texts as UTF-8 under the code page 1251 it declares, a generic
# title and keywords, and the template's language 1033; scripts/msi-summary.py
# writes them in the code page, with the package's own title, keywords and
# language.
find_program(PYTHON3 python3)
if(NOT PYTHON3)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "python3 not found")
endif()
execute_process(
    COMMAND ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/../scripts/msi-summary.py ${OUT}
            "title=Установка программы «${product}»"
            "subject=${product} ${product_version}"
            "keywords=Installer; MSI; ${product}; радиодатчики; COM-порт; detector-setup"
            "template=x64;1049"
    RESULT_VARIABLE failed)
if(failed)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "msi-summary.py failed on ${OUT}")
endif()
