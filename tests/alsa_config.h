// ALSA configurations for tests: the system's own, with the default device
// replaced by one the test chooses.
#pragma once

#include <fstream>
#include <string>

// A device that writes what it is given to a WAV file and discards it unpaced.
inline std::string wavRecorderDevice(const std::string& wavPath) {
  return "{ type file slave.pcm null format wav file \"" + wavPath + "\" }";
}

// Writes to path a configuration that reads the system one, then makes
// defaultDevice the default; ALSA_CONFIG_PATH=path puts it in force.
inline void writeAlsaConfig(const std::string& path, const std::string& defaultDevice) {
  std::ofstream(path) << "<confdir:alsa.conf>\n"
                      << "pcm.!default " << defaultDevice << "\n";
}
