/*
 * Symbol visibility for exports and compile-time checking of printf-style arguments.
 */
#pragma once
#define QUENLIB_API __attribute__((visibility("default")))
#define QUENLIB_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
