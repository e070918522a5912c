// The woody part of a plant layer: its carbon and litter, respiration and
// litter decomposition, radiative properties and temperature, with its
// parameter and output files.
#ifndef ECFX_STEM_H
#define ECFX_STEM_H

#include <fstream>
#include <string>

namespace ecfx {

class Site;
class Plant;
struct ForcingRecord;

class Stem {
public:
    std::string name;
    std::ofstream outputFile;
    int _dynamic = 0;
    double _dim = 0.1;     // typical branch diameter (m)
    double _rt = 25;       // residence time (years)
    double _re25 = 0.4;    // respiration rate (kgC kgC-1 yr-1)
    double _ere = 50;      // kJ mol-1
    double _rd25 = 0.4;    // litter decomposition rate (kgC kgC-1 yr-1)
    double _erd = 50;      // kJ mol-1
    double _carbon = 10;   // kgC m-2, carried from run to run
    double _ssa = 0.1;     // specific stem area (m2 kg-1)
    double _dmc = 0.7;     // dry matter content (kgDry kgWet-1)
    double _abs = 0.7;     // absorptivity for visible light
    double _refl = 0.3;    // reflectivity for visible light
    double _litter = 0.5;  // kgC m-2, carried from run to run
    double temperature = 0;     // K
    double respiration = 0;     // umol m-2 s-1
    double decomposition = 0;   // umol m-2 s-1
    double sumT = 0, sumCarbon = 0, sumLitter = 0, sumRespiration = 0, sumDecomposition = 0, sumEvaporation = 0,
           sumRn = 0, sumH = 0, sumLE = 0;

    bool initialize(const ForcingRecord& first, Site& site, const Plant& layer, bool restart);
    bool readParameters(Site& site, const std::string& path);
    bool writeParameters(Site& site, const std::string& path);
    bool openOutput(Site& site, const std::string& path, bool restart);
    // respiration, decomposition and, when dynamic, the carbon and litter update
    void carbonStep(const Plant& layer, const Site& site);
    bool writeLine(const ForcingRecord& r, Site& site);
};

}  // namespace ecfx

#endif
