# Writes the package's changelog from its template, at every build (cmake -P; the file is rewritten only when its
# text changes). It is dated by the commit (cmake/TessarySourceDate.cmake), so that two builds of one commit make the
# same package.
#   cmake -DTEMPLATE=<changelog.in> -DOUTPUT=<changelog> -DSOURCE=<source tree> -DTESSARY_PACKAGE_VERSION=<version>
#     -DPROJECT_VERSION=<version> -DCPACK_DEBIAN_PACKAGE_MAINTAINER=<maintainer> -P TessaryChangelog.cmake
include("${CMAKE_CURRENT_LIST_DIR}/TessarySourceDate.cmake")
# string(TIMESTAMP) reads its time from SOURCE_DATE_EPOCH.
string(TIMESTAMP TESSARY_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
