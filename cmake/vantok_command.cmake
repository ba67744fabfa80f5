# The commands of the project, each declared once:
#
#   vantok_command(NAME name SOURCES source... LIBRARIES library...)
#
# makes the command's executable, fills in its man page man/NAME.1.in with
# the version and compresses it (vantok_man_page), and installs both. The
# command joins the global property VANTOK_COMMANDS, in the order of the
# declarations: the tests take the commands from it (the binaries they
# run, the install test) and so do the packages, through the cache entry
# of the same name that vantok_record_commands writes for the scripts.

# FILE.gz beside FILE, built by default under the name TARGET. Compressed as
# Debian does it: without the name or a time stamp in the gzip header.
function(vantok_gzip file target)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${GZIP} -9nc ${file} > ${file}.gz
    DEPENDS ${file} VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${file}.gz)
endfunction()

# man/NAME.1.in filled in with the version as man/NAME.1 of the build
# folder, its path in the variable page_var, and compressed beside it, built
# by default under the name NAME_man_page. The page joins the global
# property VANTOK_MAN_PAGES, which the man-page tests render.
function(vantok_man_page name page_var)
  set(page ${CMAKE_BINARY_DIR}/man/${name}.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${name}.1.in ${page} @ONLY)
  vantok_gzip(${page} ${name}_man_page)
  set_property(GLOBAL APPEND PROPERTY VANTOK_MAN_PAGES ${page})
  set(${page_var} ${page} PARENT_SCOPE)
endfunction()

function(vantok_command)
  cmake_parse_arguments(PARSE_ARGV 0 command "" "NAME" "SOURCES;LIBRARIES")
  set(name ${command_NAME})
  add_executable(${name} ${command_SOURCES})
  target_link_libraries(${name} PRIVATE ${command_LIBRARIES})
  target_compile_options(${name} PRIVATE ${VANTOK_WARNINGS})
  # A statically linked C++ runtime starts as fast as a small C program, and
  # on Windows needs no DLL beyond the system's.
  if(NOT VANTOK_SANITIZE)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
    target_link_libraries(${name} PRIVATE user32)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  vantok_man_page(${name} page)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  set_property(GLOBAL APPEND PROPERTY VANTOK_COMMANDS ${name})
endfunction()

# The commands declared so far, in the cache as VANTOK_COMMANDS, where the
# packaging scripts read them (project_commands in scripts/packages.sh).
function(vantok_record_commands)
  get_property(commands GLOBAL PROPERTY VANTOK_COMMANDS)
  set(VANTOK_COMMANDS ${commands} CACHE INTERNAL "The commands, as vantok_command declared them")
endfunction()
