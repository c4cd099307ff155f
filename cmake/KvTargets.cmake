# Compiler settings shared by every target of the project: kv_base_options as the program ships,
# kv_options with the sanitizers of the test build on top.
add_library(kv_base_options INTERFACE)
target_compile_options(kv_base_options INTERFACE -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # g++ 12 at -O3 reports overlapping copies inside std::string concatenation that cannot happen.
  target_compile_options(kv_base_options INTERFACE -Wno-restrict)
endif()
target_include_directories(kv_base_options INTERFACE ${PROJECT_SOURCE_DIR})
if(WIN32)
  # Narrow Win32 calls (the "A" functions) are the ones the system uses; wide ones are named.
  target_compile_definitions(kv_base_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501)
endif()
add_library(kv_options INTERFACE)
target_link_libraries(kv_options INTERFACE kv_base_options)
if(KV_SANITIZE AND NOT WIN32)
  target_compile_options(kv_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
                                              -fno-omit-frame-pointer)
  target_link_options(kv_options INTERFACE -fsanitize=address,undefined)
endif()

# kv_library(NAME SOURCES... [DEPS libs...]): a static library of one module.
function(kv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kv_options ${ARG_DEPS})
endfunction()
if(KV_FUZZ)
  # Instrument every library the fuzz targets link; the targets add the libFuzzer driver.
  # Undefined behaviour stops a run like a memory error does, so that it counts as a finding.
  target_compile_options(kv_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                              -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(kv_options INTERFACE -fsanitize=address,undefined)
endif()
