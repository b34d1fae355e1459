# Reads the includes of a folder's files and stops, naming each file and include,
# when one names a folder the folder may not use (see folder_libraries.cmake). An
# include without a folder ("x.hpp") can only find a file of the including file's
# own folder and is let through. One in angle brackets finds the project's files
# through the same include root, so it is checked like a quoted one when its path
# begins with a folder of src/ (<notify/notifier.hpp>) or climbs with ".."; any
# other (<string>, <gtest/gtest.h>) is a system header and let through.
#
# Included, it defines zadovazi_check_includes(). Run as a script
# (cmake -DRULES=<file> -DSTAMP=<file> -P check_folder_includes.cmake), it checks
# the folder that the rules file describes and touches the stamp when all is well.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.20)  # as the project's, for IN_LIST
endif()
get_filename_component(zadovazi_project_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(zadovazi_check_includes folder allowed files)
  # The project's own top folders, which an include in angle brackets may name.
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${zadovazi_project_root}/src
       ${zadovazi_project_root}/src/*)
  set(own_folders)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${zadovazi_project_root}/src/${entry})
      list(APPEND own_folders ${entry})
    endif()
  endforeach()

  set(wrong)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]*\"|<[^>]*>)")
    foreach(line ${includes})
      if(line MATCHES "^[^\"<]*\"([^\"]*)\"")
        set(path "${CMAKE_MATCH_1}")
        set(shown_include "\"${path}\"")
      else()
        string(REGEX REPLACE "^[^<]*<([^>]*)>.*$" "\\1" path "${line}")
        string(REGEX MATCH "^[^/]*" top "${path}")
        if(NOT top IN_LIST own_folders AND NOT "/${path}/" MATCHES "/\\.\\./")
          continue()  # a system header
        endif()
        set(shown_include "<${path}>")
      endif()
      get_filename_component(dir "${path}" DIRECTORY)
      if(NOT dir STREQUAL "" AND NOT dir IN_LIST allowed)
        file(RELATIVE_PATH shown ${zadovazi_project_root} ${file})
        list(APPEND wrong "  ${shown} includes ${shown_include}")
      endif()
    endforeach()
  endforeach()
  if(wrong)
    string(REPLACE ";" "\n" wrong "${wrong}")
    string(REPLACE ";" " " shown_allowed "${allowed}")
    message(FATAL_ERROR "An include runs the wrong way:\n${wrong}\n"
      "src/${folder} may include only from: ${shown_allowed}\n"
      "(its CMakeLists.txt names the folders it uses).")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  include(${RULES})
  zadovazi_check_includes("${folder}" "${allowed}" "${checked}")
  file(TOUCH ${STAMP})
endif()
