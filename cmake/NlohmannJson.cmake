# nlohmann-json (Debian's nlohmann-json3-dev, header only) as the target
# nlohmann_json::nlohmann_json. Natively through its package config; a cross
# build takes the same headers through a folder of links of its own, since
# the host's /usr/include must not stand in the target's include path.
if(TARGET nlohmann_json::nlohmann_json)
    return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
    find_package(nlohmann_json 3 REQUIRED)
    return()
endif()

find_path(DS_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH)
if(NOT DS_NLOHMANN_JSON_DIR)
    message(FATAL_ERROR "nlohmann/json.hpp not found (install nlohmann-json3-dev)")
endif()
set(ds_json_include ${CMAKE_BINARY_DIR}/nlohmann-json-include)
file(MAKE_DIRECTORY ${ds_json_include})
file(CREATE_LINK ${DS_NLOHMANN_JSON_DIR}/nlohmann ${ds_json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${ds_json_include})
