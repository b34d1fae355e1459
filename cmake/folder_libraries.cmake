# Each folder under src/ is one library that names the folders it may use, and an
# include that runs the wrong way does not build.
#
# How this works: every header is reachable from the one include root src/, so the
# compiler alone would not notice an include of a folder that is not allowed. Each
# library's folder is therefore read for its includes of "<folder>/<file>", quoted
# or in angle brackets: at configure time, and again by the build whenever a file
# of the folder changes.
# A folder may include its own files, those of the folders it names, and those of
# the folders they name in turn (what it links, it may use). Any other include, or
# one that climbs out with "..", stops the configure or the build and names the file.
#
#   In src/ui/CMakeLists.txt:
#     zadovazi_folder_library(USES base platform)
#   and once every folder is added (src/CMakeLists.txt):
#     zadovazi_check_folder_includes()

set(ZADOVAZI_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)
set(ZADOVAZI_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_folder_includes.cmake)
include(${ZADOVAZI_INCLUDE_CHECK})

# The library of a folder ("platform/serial" is zadovazi_platform_serial).
function(zadovazi_folder_target folder out)
  string(REPLACE "/" "_" name "zadovazi_${folder}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# zadovazi_folder_library([USES folder...] [LINKS library...] [PROGRAM file...])
# The library of the current folder: its *.cpp files (but the PROGRAM files, which
# the folder builds into a program of its own), linked to the libraries of the
# USES folders and to the outside LINKS libraries. A folder of headers alone is an
# INTERFACE library. Every file of the folder, PROGRAM files too, is checked.
function(zadovazi_folder_library)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "USES;LINKS;PROGRAM")
  file(RELATIVE_PATH folder ${ZADOVAZI_SOURCE_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  zadovazi_folder_target(${folder} target)

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  foreach(program ${arg_PROGRAM})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${program})
  endforeach()

  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
    add_dependencies(${target} zadovazi_folder_includes)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${ZADOVAZI_SOURCE_ROOT})
  foreach(use ${arg_USES})
    zadovazi_folder_target(${use} used)
    target_link_libraries(${target} ${scope} ${used})
  endforeach()
  target_link_libraries(${target} ${scope} ${arg_LINKS})

  list(TRANSFORM arg_PROGRAM PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(checked ${sources} ${headers} ${arg_PROGRAM})
  list(SORT checked)
  set_property(GLOBAL APPEND PROPERTY ZADOVAZI_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY ZADOVAZI_USES_${target} ${arg_USES})
  set_property(GLOBAL PROPERTY ZADOVAZI_CHECKED_${target} ${checked})
  # For a build of all the program's code in one library (the fuzzers').
  set_property(GLOBAL APPEND PROPERTY ZADOVAZI_SOURCES ${sources})
  set_property(GLOBAL APPEND PROPERTY ZADOVAZI_OUTSIDE_LINKS ${arg_LINKS})
endfunction()

# The build's checks wait in this target; every library of code waits for them.
add_custom_target(zadovazi_folder_includes ALL)

# Checks every folder's includes now, and has the build check a folder again when
# one of its files changes.
function(zadovazi_check_folder_includes)
  get_property(folders GLOBAL PROPERTY ZADOVAZI_FOLDERS)
  set(stamps)
  foreach(folder ${folders})
    zadovazi_folder_target(${folder} target)
    # What the folder may include: itself and every folder it reaches through USES.
    set(allowed ${folder})
    get_property(todo GLOBAL PROPERTY ZADOVAZI_USES_${target})
    while(todo)
      list(POP_FRONT todo next)
      if(NOT next IN_LIST folders)
        message(FATAL_ERROR "src/${folder} uses ${next}, which is no folder with a library")
      endif()
      if(NOT next IN_LIST allowed)
        list(APPEND allowed ${next})
        zadovazi_folder_target(${next} next_target)
        get_property(more GLOBAL PROPERTY ZADOVAZI_USES_${next_target})
        list(APPEND todo ${more})
      endif()
    endwhile()
    list(SORT allowed)
    get_property(checked GLOBAL PROPERTY ZADOVAZI_CHECKED_${target})

    zadovazi_check_includes("${folder}" "${allowed}" "${checked}")

    set(rules ${CMAKE_BINARY_DIR}/folder_includes/${target}.cmake)
    set(stamp ${CMAKE_BINARY_DIR}/folder_includes/${target}.checked)
    file(CONFIGURE OUTPUT ${rules} CONTENT
      "set(folder \"${folder}\")\nset(allowed \"${allowed}\")\nset(checked \"${checked}\")\n")
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DSTAMP=${stamp} -P ${ZADOVAZI_INCLUDE_CHECK}
      DEPENDS ${checked} ${rules} ${ZADOVAZI_INCLUDE_CHECK}
      COMMENT "Checking the includes of src/${folder}"
      VERBATIM)
    list(APPEND stamps ${stamp})
  endforeach()
  # The custom commands belong to the directory that made them.
  add_custom_target(zadovazi_folder_include_checks DEPENDS ${stamps})
  add_dependencies(zadovazi_folder_includes zadovazi_folder_include_checks)
endfunction()
