# korvane_mingw_libraries(PREFIX_VARIABLE DESCRIPTION TARGET=ARCHIVE...) makes one imported target
# for each static archive that the Makefile built with the mingw toolchain and installed under the
# prefix the cache variable PREFIX_VARIABLE names: lib/ARCHIVE, with the prefix's include folder.
function(korvane_mingw_libraries prefix_variable description)
  set(${prefix_variable} "" CACHE PATH "Install prefix of the static mingw ${description}")
  if(NOT ${prefix_variable})
    message(FATAL_ERROR "${prefix_variable} is not set")
  endif()
  set(prefix ${${prefix_variable}})
  foreach(pair ${ARGN})
    string(REPLACE "=" ";" parts ${pair})
    list(GET parts 0 target)
    list(GET parts 1 archive)
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES
      IMPORTED_LOCATION ${prefix}/lib/${archive}
      INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
  endforeach()
endfunction()
