# kr_add_resources(<target> NAME <name> SOURCES <a.rc>... [INCLUDE <dir>...] [DEPENDS <file>...])
#
# Compiles the scripts with krrc into an OBJECT library <target> holding one resource table named
# <name>. Link it with $<TARGET_OBJECTS:<target>>: the table registers itself under the instance
# handle of the binary it ends up in. Files the scripts include or name are tracked through krrc's
# depfile; DEPENDS adds more.
function(kr_add_resources target)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;INCLUDE;DEPENDS" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_SOURCES)
    message(FATAL_ERROR "kr_add_resources(${target}): NAME and SOURCES are required")
  endif()
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/krrc)
  set(out ${out_dir}/${target}.cpp)
  set(sources)
  foreach(src ${ARG_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    list(APPEND sources ${abs})
  endforeach()
  set(args --name ${ARG_NAME} --out ${out} --depfile ${out}.d --platform ${CMAKE_SOURCE_DIR}/platform/win)
  foreach(dir ${ARG_INCLUDE})
    get_filename_component(abs ${dir} ABSOLUTE)
    list(APPEND args --include ${abs})
  endforeach()
  file(MAKE_DIRECTORY ${out_dir})
  add_custom_command(
    OUTPUT ${out}
    COMMAND krrc ${args} ${sources}
    DEPENDS krrc ${sources} ${ARG_DEPENDS}
            ${CMAKE_SOURCE_DIR}/platform/win/winuser_styles.h ${CMAKE_SOURCE_DIR}/platform/win/winuser_res.h
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${ARG_NAME}"
    VERBATIM)
  add_library(${target} OBJECT ${out})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE kr_platform)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
endfunction()
