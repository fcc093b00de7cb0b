# Makes the source archive of the commit the build is made from, for the
# Windows release (which must carry the source it was built from):
#
#   cmake -DSOURCE_DIR=<repository> -DOUT=<archive.tar.gz> -DPREFIX=<folder/>
#         -DCOMMIT_FILE=<file> -P SourceArchive.cmake
#
# OUT is `git archive` of HEAD, every file under PREFIX; COMMIT_FILE gets the
# commit's id. Both are left alone (and so their dependents) while HEAD is
# the same. Changes not committed are not in the archive: the build says so.
find_program(GIT git)
if(NOT GIT)
    message(FATAL_ERROR "git not found: the Windows release carries the source archive of "
                        "its commit, made with git archive")
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --verify HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed
    ERROR_VARIABLE error)
if(failed)
    message(FATAL_ERROR "${SOURCE_DIR} is not a git checkout with a commit (${error}): the "
                        "Windows release carries the source archive of its commit")
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE)
if(changes)
    message(WARNING "The working tree has changes that are not committed; the source archive "
                    "holds commit ${commit} without them:\n${changes}")
endif()
set(known "")
if(EXISTS ${COMMIT_FILE})
    file(READ ${COMMIT_FILE} known)
endif()
if(known STREQUAL commit AND EXISTS ${OUT})
    return()
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} archive --format=tar.gz --prefix=${PREFIX}
                        -o ${OUT}.tmp ${commit}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "git archive failed")
endif()
file(RENAME ${OUT}.tmp ${OUT})
file(WRITE ${COMMIT_FILE} "${commit}")
