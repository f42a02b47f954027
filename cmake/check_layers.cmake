# Checks that the files of one game folder include only what its layer may see:
#   cmake -DROOT=<src> -DFOLDER=<folder> -DALLOWED=<a,b> [-DEXCEPTIONS=<file:folder,...>]
#         [-DSTAMP=<file>] -P check_layers.cmake
# Allowed: the folder itself, the folders in ALLOWED, the platform interfaces (platform/*.hpp,
# never a backend subfolder), the standard library and nlohmann/ (the JSON writer). An entry
# of EXCEPTIONS lets one file (relative to ROOT) include one more folder; such a file says why in
# a comment at its top. Every wrong include is listed, then the check fails.
cmake_minimum_required(VERSION 3.25)
foreach(var ROOT FOLDER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_layers: ${var} is not set")
  endif()
endforeach()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
string(REPLACE "," ";" allowed "${ALLOWED}")
list(APPEND allowed "${FOLDER}")
string(REPLACE "," ";" exceptions "${EXCEPTIONS}")

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${FOLDER}/*.cpp" "${ROOT}/${FOLDER}/*.hpp")
list(SORT files)
set(faults "")
foreach(file ${files})
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(path "${CMAKE_MATCH_1}")
      if(path MATCHES "^platform/[^/]+$")
        continue() # an interface
      endif()
      if(path MATCHES "^([^/]+)/")
        set(target "${CMAKE_MATCH_1}")
        if(target STREQUAL "platform")
          list(APPEND faults "${file}: includes the backend header \"${path}\"")
          continue()
        endif()
        list(FIND allowed "${target}" found)
        list(FIND exceptions "${file}:${target}" excepted)
        if(found EQUAL -1 AND excepted EQUAL -1)
          list(APPEND faults "${file}: ${FOLDER}/ may not include \"${path}\"")
        endif()
      else()
        list(APPEND faults "${file}: include \"${path}\" names no folder")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]*)>")
      set(path "${CMAKE_MATCH_1}")
      if(NOT path MATCHES "^nlohmann/" AND path MATCHES "[./]")
        list(APPEND faults "${file}: includes the third-party header <${path}>")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Layering: wrong includes in ${FOLDER}/ (it may see [${ALLOWED}] and the "
                      "platform interfaces):\n  ${text}")
endif()
if(DEFINED STAMP)
  # Ninja makes a rule's output folder itself, the Makefile generators do not.
  get_filename_component(stamp_dir "${STAMP}" DIRECTORY)
  file(MAKE_DIRECTORY "${stamp_dir}")
  file(TOUCH "${STAMP}")
endif()
