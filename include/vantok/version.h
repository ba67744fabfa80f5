/* The version of vantok's headers, for C and C++ alike. A program tests it
 * at compile time; vantok::version() and vantok_version_number() give the
 * version of the library actually linked, counted the same way. */
#ifndef VANTOK_VERSION_H
#define VANTOK_VERSION_H

#define VANTOK_VERSION_MAJOR 1
#define VANTOK_VERSION_MINOR 1
#define VANTOK_VERSION_PATCH 0
#define VANTOK_VERSION_NUMBER \
  (VANTOK_VERSION_MAJOR * 10000 + VANTOK_VERSION_MINOR * 100 + VANTOK_VERSION_PATCH)

#endif
