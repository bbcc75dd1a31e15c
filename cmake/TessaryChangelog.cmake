# Writes the package's changelog from its template, at every build (cmake -P; the file is rewritten only when its
# text changes). It is dated by the commit, so that two builds of one commit make the same package: the date
# SOURCE_DATE_EPOCH gives when the builder sets it, else the date of the commit checked out in SOURCE, else a fixed
# date (a source tree outside git).
#   cmake -DTEMPLATE=<changelog.in> -DOUTPUT=<changelog> -DSOURCE=<source tree> -DTESSARY_PACKAGE_VERSION=<version>
#     -DPROJECT_VERSION=<version> -DCPACK_DEBIAN_PACKAGE_MAINTAINER=<maintainer> -P TessaryChangelog.cmake
if("$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${SOURCE}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    # 2026-01-01 00:00:00 UTC.
    set(epoch 1767225600)
  endif()
endif()
# string(TIMESTAMP) reads its time from SOURCE_DATE_EPOCH when that is set.
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
string(TIMESTAMP TESSARY_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
