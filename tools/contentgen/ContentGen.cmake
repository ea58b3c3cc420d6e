# Build rules for the Python content generators in this folder. Each generator answers --list with
# the files it makes (relative paths, separated by ';') and makes them with --out DIR.
include_guard(GLOBAL)

find_program(VANDREL_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VANDREL_PYTHON)
  message(FATAL_ERROR "/usr/bin/python3 (Debian's Python 3) is needed to generate the content")
endif()
execute_process(COMMAND ${VANDREL_PYTHON} -c "import PIL, numpy" RESULT_VARIABLE python_modules_missing
                OUTPUT_QUIET ERROR_QUIET)
if(python_modules_missing)
  message(FATAL_ERROR "${VANDREL_PYTHON} lacks PIL or numpy: install python3-pil and python3-numpy "
                      "(scripts/setup.sh does)")
endif()

# Seen by every directory that includes this file (the guard lets only the first one run it).
set(VANDREL_CONTENTGEN_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")
file(GLOB modules CONFIGURE_DEPENDS ${VANDREL_CONTENTGEN_DIR}/*.py)
set(VANDREL_CONTENTGEN_MODULES ${modules} CACHE INTERNAL "")
set(VANDREL_PYTHON_RUN ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1 ${VANDREL_PYTHON} CACHE INTERNAL "")

# vandrel_generate(TARGET SCRIPT script.py OUT_DIR dir [ARGS args...] [DEPENDS inputs...]
#                  [OUTPUTS_VAR var])
# Makes the files the script lists, remade when the script, the shared modules or the inputs change.
# The custom target TARGET (in ALL) stands for them; OUTPUTS_VAR receives their absolute paths.
function(vandrel_generate target)
  cmake_parse_arguments(ARG "" "SCRIPT;OUT_DIR;OUTPUTS_VAR" "ARGS;DEPENDS" ${ARGN})
  set(script ${VANDREL_CONTENTGEN_DIR}/${ARG_SCRIPT})
  execute_process(
    COMMAND ${VANDREL_PYTHON_RUN} ${script} --list ${ARG_ARGS}
    OUTPUT_VARIABLE listed RESULT_VARIABLE failed ERROR_VARIABLE errors
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "${ARG_SCRIPT} --list failed (${failed}): ${errors}")
  endif()
  # The list itself depends on the script and its inputs.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${ARG_DEPENDS})
  set(outputs)
  foreach(file IN LISTS listed)
    list(APPEND outputs ${ARG_OUT_DIR}/${file})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${VANDREL_PYTHON_RUN} ${script} --out ${ARG_OUT_DIR} ${ARG_ARGS}
    DEPENDS ${script} ${VANDREL_CONTENTGEN_MODULES} ${ARG_DEPENDS}
    COMMENT "Generating ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outputs})
  if(ARG_OUTPUTS_VAR)
    set(${ARG_OUTPUTS_VAR} ${outputs} PARENT_SCOPE)
  endif()
endfunction()

# vandrel_pack(TARGET NAME-IN-ARCHIVE SOURCE-FILE ...): adds files to Data/data.qjv, made by TARGET.
function(vandrel_pack target)
  set(pairs ${ARGN})
  list(LENGTH pairs n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} name)
    list(GET pairs ${j} source)
    set_property(GLOBAL APPEND PROPERTY vandrel_pack_entries "${name}\t${source}")
    set_property(GLOBAL APPEND PROPERTY vandrel_pack_sources ${source})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY vandrel_pack_targets ${target})
endfunction()

# vandrel_pack_generated(TARGET DIR FILE ...): adds generated files to Data/data.qjv under their
# paths relative to DIR.
function(vandrel_pack_generated target dir)
  set(entries)
  foreach(file IN LISTS ARGN)
    file(RELATIVE_PATH name ${dir} ${file})
    list(APPEND entries ${name} ${file})
  endforeach()
  vandrel_pack(${target} ${entries})
endfunction()
