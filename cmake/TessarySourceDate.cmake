# The one date a build of a commit is stamped with, wherever a file of the package carries a date: SOURCE_DATE_EPOCH
# when the builder sets it, else the date of the commit checked out in SOURCE, else a fixed date (a source tree
# outside git). Sets `tessary_source_date` (seconds since 1970, UTC) and SOURCE_DATE_EPOCH in the environment, which
# string(TIMESTAMP) and CPack's archives read.
if("$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(tessary_source_date "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${SOURCE}" log -1 --format=%ct
    OUTPUT_VARIABLE tessary_source_date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT tessary_source_date MATCHES "^[0-9]+$")
    # 2026-01-01 00:00:00 UTC.
    set(tessary_source_date 1767225600)
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} "${tessary_source_date}")
