#pragma once

#include "core/fatal.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Runs `statement` in a child process and expects it to make a fatal stop
// with exactly `expected_message`. A child, because a fatal stop marks the
// whole process as stopping, which would quiet other tests' expectations.
#define ORVEL_EXPECT_FATAL(statement, expected_message)                                                                \
    EXPECT_EXIT(                                                                                                       \
        {                                                                                                              \
            try {                                                                                                      \
                statement;                                                                                             \
            } catch (const ::orvel::FatalStop& orvel_stop) {                                                           \
                const bool orvel_same = orvel_stop.message() == std::string(expected_message);                         \
                std::fprintf(stderr, "%s\n", orvel_same ? "fatal: as expected" : "fatal: other message");              \
                std::exit(orvel_same ? 3 : 4);                                                                         \
            }                                                                                                          \
            std::fprintf(stderr, "no fatal stop\n");                                                                   \
            std::exit(5);                                                                                              \
        },                                                                                                             \
        ::testing::ExitedWithCode(3), "fatal: as expected")
