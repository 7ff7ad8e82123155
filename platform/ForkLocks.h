#pragma once
// Mutexes whose data a forked child must find whole. fork() copies only the
// forking thread: a mutex that another thread held at that moment stays
// locked in the child for ever, and what it guards may be half changed. So
// the forking thread takes every mutex registered here right before the
// fork and lets go of it on both sides after it (pthread_atfork).
//
// Only for mutexes held briefly (a lookup, a list change): a fork waits
// for them. `rank` orders them: a mutex that is taken while another one of
// these is held needs the higher rank, so that the fork takes them in the
// order every other thread does (the transform table cache 10, the pins of
// the sample arrays 20).
//
// Any thread, typically once from the constructor of the mutex's owner; the
// mutex must outlive every later fork (a static object's).
#include <mutex>

void HoldAcrossFork(std::mutex& mutex, int rank);
