# Reads the quoted includes of a folder's files and stops, naming each file and
# include, when one names a folder the folder may not use (see
# folder_libraries.cmake). An include without a folder ("x.hpp") can only find a
# file of the including file's own folder and is let through.
#
# Included, it defines zadovazi_check_includes(). Run as a script
# (cmake -DRULES=<file> -DSTAMP=<file> -P check_folder_includes.cmake), it checks
# the folder that the rules file describes and touches the stamp when all is well.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.20)  # as the project's, for IN_LIST
endif()
get_filename_component(zadovazi_project_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(zadovazi_check_includes folder allowed files)
  set(wrong)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" path "${line}")
      get_filename_component(dir "${path}" DIRECTORY)
      if(NOT dir STREQUAL "" AND NOT dir IN_LIST allowed)
        file(RELATIVE_PATH shown ${zadovazi_project_root} ${file})
        list(APPEND wrong "  ${shown} includes \"${path}\"")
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
