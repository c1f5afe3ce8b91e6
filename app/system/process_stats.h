// What the bench reports about this process itself, from the system.
#pragma once

// Seconds since the system started this process (includes loading the shared
// libraries before main); a negative value when it cannot be read.
double processAgeSeconds();

// The most memory the process has held at once (resident set), in MiB; 0 when
// the system does not say.
double peakMemoryMiB();
