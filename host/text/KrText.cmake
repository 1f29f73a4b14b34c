# kr_text_library(<repository root>): the header-only text helpers that every host library may use
# (the one UTF-8 encoder), as the target kr_text. Included by the host's build and by the product
# database's build when that builds alone.
function(kr_text_library root)
  if(TARGET kr_text)
    return()
  endif()
  add_library(kr_text INTERFACE)
  set(inc ${CMAKE_BINARY_DIR}/include/kr_text)
  file(MAKE_DIRECTORY ${inc}/host)
  if(NOT EXISTS ${inc}/host/text)
    file(CREATE_LINK ${root}/host/text ${inc}/host/text SYMBOLIC)
  endif()
  target_include_directories(kr_text INTERFACE ${inc})
endfunction()
