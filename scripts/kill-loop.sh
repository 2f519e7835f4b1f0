#!/bin/sh
# Kills the program 32 times during 压缩数据库 (compact) and 32 times during web
# writes, each kill followed by a real start, and prints the figures. Not part
# of the test command: it runs for minutes. Needs the build (scripts/build.sh).
set -e
cd "$(dirname "$0")/.."
QT_QPA_PLATFORM=offscreen ./build/tests/app/test_app_test_startup_recovery \
  --gtest_also_run_disabled_tests --gtest_filter='StartupTest.DISABLED_KillLoop'
