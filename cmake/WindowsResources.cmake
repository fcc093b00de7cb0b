# Windows resources of the project's executables: manifest, icon and the
# built-in rules text "SetRules" (resources/windows/detector-setup.rc).
#
# The resource script is an interface source of the `rules` library, so every
# executable that links it (the window, the command-line tool, the rules
# tests) carries the "SetRules" resource its code reads. Elsewhere the rules
# text stays compiled in as bytes.
if(NOT WIN32 OR NOT TARGET rules)
    return()
endif()

enable_language(RC)
set(DS_WINDOWS_RC ${PROJECT_SOURCE_DIR}/resources/windows/detector-setup.rc)
set_property(TARGET rules APPEND PROPERTY INTERFACE_SOURCES ${DS_WINDOWS_RC})
# The manifest comes from the resource script; MSVC's linker must not add one.
set_property(TARGET rules APPEND PROPERTY INTERFACE_LINK_OPTIONS
    $<$<CXX_COMPILER_ID:MSVC>:/MANIFEST:NO>)

# The resource compiler reports no dependencies: rebuild the resources when a
# file they take in changes, in every directory whose targets compile them.
function(ds_rc_directories dir out)
    set(dirs ${dir})
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        ds_rc_directories(${sub} more)
        list(APPEND dirs ${more})
    endforeach()
    set(${out} ${dirs} PARENT_SCOPE)
endfunction()
ds_rc_directories(${PROJECT_SOURCE_DIR} ds_rc_dirs)
set_property(SOURCE ${DS_WINDOWS_RC} DIRECTORY ${ds_rc_dirs} APPEND PROPERTY OBJECT_DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/windows/detector-setup.manifest
    ${PROJECT_SOURCE_DIR}/resources/detector-setup.ico
    ${PROJECT_SOURCE_DIR}/resources/SetRules.txt)
