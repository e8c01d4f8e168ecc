# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the program's includes point one way, down the layers below (a file may include its
# own layer and any layer under it), that the model under the windows names no Qt header, and that
# nothing outside app/ includes app/.
#   cmake -DROOT=<source folder> -P CheckLayers.cmake
#
#   0 platform/                      the thin layer over Qt and the operating system
#   1 imaging/                       pictures, their operations and files
#   2 core/WorkState                 the working state the readers and writers fill
#   3 config/                        rules file, user data file, text routines
#   4 saving/, display/ geometry     entry names, the size-limited JPEG; the display's arithmetic
#   5 core/                          the workflow of the steps, the start-up picture
#   6 windows, cli/                  forms/, dialogs/, display/ and the settings, details and save
#                                    windows; the headless maker (which includes no window)
#   7 app/                           the program and its main window's handlers
cmake_minimum_required(VERSION 3.20)

function(layer_of path out)
  set(windows "config/SettingsForm\\.|saving/SaveEntry\\.|saving/EntryDetailsForm\\.")
  set(displayMaths "display/(DisplayGeometry|DisplayState)\\.")
  if(path MATCHES "^platform/")
    set(level 0)
  elseif(path MATCHES "^imaging/")
    set(level 1)
  elseif(path MATCHES "^core/WorkState\\.")
    set(level 2)
  elseif(path MATCHES "^(${windows})")
    set(level 6)
  elseif(path MATCHES "^config/")
    set(level 3)
  elseif(path MATCHES "^saving/|^(${displayMaths})")
    set(level 4)
  elseif(path MATCHES "^core/")
    set(level 5)
  elseif(path MATCHES "^(forms|dialogs|display|cli)/")
    set(level 6)
  elseif(path MATCHES "^app/")
    set(level 7)
  else()
    set(level -1)
  endif()
  set(${out} ${level} PARENT_SCOPE)
endfunction()

set(faults "")
set(patterns "")
foreach(folder platform imaging core config saving display dialogs forms cli app)
  list(APPEND patterns "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
endforeach()
file(GLOB_RECURSE sources RELATIVE "${ROOT}" ${patterns})
foreach(file IN LISTS sources)
  layer_of("${file}" own)
  if(own EQUAL -1)
    continue()
  endif()
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    if(line MATCHES "\"([a-z]+/[A-Za-z0-9_./]+)\"")
      set(target "${CMAKE_MATCH_1}")
      layer_of("${target}" theirs)
      if(theirs GREATER own)
        list(APPEND faults "${file} (layer ${own}) includes ${target} (layer ${theirs})")
      elseif(file MATCHES "^cli/" AND target MATCHES "^(forms|dialogs|display|app)/")
        list(APPEND faults "${file}: the headless maker includes the window file ${target}")
      endif()
    elseif(line MATCHES "<(Q[A-Za-z]+)>" AND own GREATER 0 AND own LESS 6)
      list(APPEND faults "${file}: the model under the windows includes the Qt header ${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()

list(LENGTH faults count)
if(count GREATER 0)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${count} include(s) against the layers:\n  ${text}")
endif()
message(STATUS "Every include points down the layers.")
