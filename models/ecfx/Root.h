// A root pool of the soil, fine (kind 0) or coarse (kind 1): live and dead
// carbon with their respiration, decomposition and turnover.
#ifndef ECFX_ROOT_H
#define ECFX_ROOT_H

#include <fstream>
#include <string>

namespace ecfx {

class Site;
struct ForcingRecord;

class Root {
public:
    std::string name;
    std::ofstream outputFile;
    int _dynamic = 0;
    int kind = 0;
    double _rt = 1;        // residence time (years)
    double _rd25 = 2;      // decomposition rate of dead carbon (kgC kgC-1 yr-1)
    double _erd = 50;      // kJ mol-1
    double _re25 = 1.5;    // respiration rate of live carbon (kgC kgC-1 yr-1)
    double _ere = 50;      // kJ mol-1
    double _dmc = 0.5;     // dry matter content (kgDry kgWet-1)
    double _life = 1.5;    // live carbon (kgC m-2)
    double _dead = 0;      // dead carbon (kgC m-2)
    double turnover = 0;       // kgC m-2 in the sub-step
    double respiration = 0;    // umol m-2 s-1
    double decomposition = 0;  // umol m-2 s-1
    double sumLife = 0, sumDead = 0, sumRespiration = 0, sumDecomposition = 0;

    bool initialize(Site& site);
    bool readParameters(Site& site, const std::string& path);
    bool writeParameters(Site& site, const std::string& path);
    bool openOutput(Site& site, const std::string& path);
    bool output(const ForcingRecord& r, Site& site);
    bool saveParameters(Site& site) { return writeParameters(site, name + ".par"); }
    bool computeFluxes(const Site& site);
    bool carbonStep(Site& site);
};

}  // namespace ecfx

#endif
