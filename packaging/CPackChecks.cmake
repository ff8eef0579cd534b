# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it packages. Without dpkg-shlibdeps, CPack's Debian
# generator leaves the Depends field empty without a word: a package that
# installs and then cannot start. Stop instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(ALTLOG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT ALTLOG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps not found: install dpkg-dev (scripts/package does), "
                        "or the package would have no dependencies")
  endif()
endif()
