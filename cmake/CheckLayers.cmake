# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every include of the program's sources points down the table of folders below: a file
# may include its own folder and the folders its row names, nothing else.
#   cmake -DROOT=<source folder> -P CheckLayers.cmake
#
# It fails on
#   - a folder under src/ that the table does not name (a new folder gets a row first);
#   - a quoted include of a folder the row does not allow, of an unknown folder, of a file that is
#     not there (nor its template NAME.in, for a header configure_file makes), or of a bare name
#     that is not a file of the including file's own folder;
#   - a relative include ("../", "./"), and any include given by a macro;
#   - an angle-bracket include of one of the program's own headers (<imaging/Raster.h>);
#   - a Qt header (<QString>, <QtCore/QString>, <qglobal.h>) outside the folders allowed Qt.
# Every file under src/ is read, whatever its extension (.h, .cpp, .inc).
cmake_minimum_required(VERSION 3.20)

# folder            may include (besides itself)                              Qt
set(table
  "core/platform    |                                                       |no"
  "core/imaging     |core/platform                                          |no"
  "core/state       |core/platform core/imaging                             |no"
  "core/config      |core/platform core/imaging core/state                  |no"
  "core/saving      |core/platform core/imaging core/state core/config      |no"
  "core/geometry    |core/platform core/imaging core/state                  |no"
  "core/workflow    |core/platform core/imaging core/state core/config core/saving|no"
  "gui/qt           |core/*                                                 |yes"
  "gui/windows      |gui/qt core/*                                          |yes"
  "cli              |core/*                                                 |no"
  "app              |gui/windows gui/qt cli core/*                          |yes"
  "web              |                                                       |no"
  "web/module       |core/*                                                 |no"
  "web/jpeg         |                                                       |no"
  "web/node         |                                                       |no"
  "web/page         |                                                       |no")
# The libraries of one folder, whose headers are included by their bare names ("Options.h").
set(bare_folders cli)

set(folders "")
foreach(row IN LISTS table)
  string(REPLACE "|" ";" cells "${row}")
  list(GET cells 0 folder)
  list(GET cells 1 allowed)
  list(GET cells 2 qt)
  string(STRIP "${folder}" folder)
  string(STRIP "${qt}" qt)
  separate_arguments(allowed)
  set(allowed_${folder} ${allowed})
  set(qt_${folder} ${qt})
  list(APPEND folders ${folder})
  # The name an include uses for the folder: its last part ("imaging/Raster.h", "windows/...").
  get_filename_component(leaf "${folder}" NAME)
  set(folder_of_${leaf} ${folder})
endforeach()

function(may_include own target out)
  set(result NO)
  if(own STREQUAL target)
    set(result YES)
  endif()
  foreach(entry IN LISTS allowed_${own})
    if(entry STREQUAL target)
      set(result YES)
    elseif(entry MATCHES "^(.*)/\\*$")
      # The match must be read before it is used: if() expands every argument first.
      set(prefix "${CMAKE_MATCH_1}/")
      string(FIND "${target}" "${prefix}" at)
      if(at EQUAL 0)
        set(result YES)
      endif()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

set(faults "")
file(GLOB_RECURSE sources RELATIVE "${ROOT}/src" "${ROOT}/src/*")
foreach(file IN LISTS sources)
  get_filename_component(dir "${file}" DIRECTORY)
  if(file MATCHES "CMakeLists\\.txt$")
    continue()
  endif()
  if(NOT dir IN_LIST folders)
    list(APPEND faults "src/${file}: the folder src/${dir} is not in the table of layers")
    continue()
  endif()
  file(STRINGS "${ROOT}/src/${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      if(target MATCHES "(^|/)\\.\\.?/")
        list(APPEND faults "src/${file}: relative include \"${target}\"")
      elseif(target MATCHES "^([^/]+)/([^/]+)$")
        set(leaf "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        if(NOT DEFINED folder_of_${leaf})
          list(APPEND faults "src/${file}: include \"${target}\" of no folder in the table")
        # A header configure_file makes in the build folder is there as its template NAME.in.
        elseif(NOT EXISTS "${ROOT}/src/${folder_of_${leaf}}/${name}" AND
               NOT EXISTS "${ROOT}/src/${folder_of_${leaf}}/${name}.in")
          list(APPEND faults "src/${file}: include \"${target}\" names no file")
        else()
          may_include("${dir}" "${folder_of_${leaf}}" ok)
          if(NOT ok)
            list(APPEND faults
                 "src/${file} (${dir}) includes \"${target}\" (${folder_of_${leaf}}): against the layers")
          endif()
        endif()
      elseif(target MATCHES "/")
        list(APPEND faults "src/${file}: include \"${target}\" is not of the form folder/file")
      elseif(NOT EXISTS "${ROOT}/src/${dir}/${target}")
        # A bare name is a file of the own folder, or of an allowed library included by bare names.
        set(found "")
        foreach(flat IN LISTS bare_folders)
          may_include("${dir}" "${flat}" ok)
          if(ok AND EXISTS "${ROOT}/src/${flat}/${target}")
            set(found ${flat})
          endif()
        endforeach()
        if(NOT found)
          list(APPEND faults "src/${file}: include \"${target}\" is no file of src/${dir}")
        endif()
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(target "${CMAKE_MATCH_1}")
      set(first "")
      if(target MATCHES "^([^/]+)/")
        set(first "${CMAKE_MATCH_1}")
      endif()
      if(first AND DEFINED folder_of_${first})
        list(APPEND faults "src/${file}: the program's header <${target}> in angle brackets")
      elseif(target MATCHES "^(Q[A-Za-z0-9]+|Qt[A-Za-z0-9]*/.+|q[a-z]*global\\.h|qt[a-z]*\\.h)$" AND
             NOT qt_${dir} STREQUAL "yes")
        list(APPEND faults "src/${file}: the Qt header <${target}> outside the windows")
      endif()
    else()
      string(STRIP "${line}" shown)
      list(APPEND faults "src/${file}: an include that is not a quoted or bracketed name: ${shown}")
    endif()
  endforeach()
endforeach()

list(LENGTH faults count)
if(count GREATER 0)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${count} include(s) against the layers:\n  ${text}")
endif()
message(STATUS "Every include points down the layers.")
