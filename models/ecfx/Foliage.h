// The leaves of a plant layer as a carbon pool with its litter and a
// seasonal leaf-area table, with its parameter and output files.
#ifndef ECFX_FOLIAGE_H
#define ECFX_FOLIAGE_H

#include <fstream>
#include <string>

#include "Leaf.h"

namespace ecfx {

class Foliage {
public:
    static constexpr int kDays = 365;
    static constexpr double kMaxLai = 20;  // largest leaf area index of the table (m2 m-2)

    Leaf leaf;
    std::string name;
    std::ofstream outputFile;
    int _dynamic = 0;
    double _dim = 0.1;      // typical leaf width (m)
    double _sla = 12;       // specific leaf area (m2 kgC-1)
    double _dmc = 0.5;      // dry matter content (kgDry kgWet-1)
    double _abs = 0.8;      // absorptivity for PAR
    double _refl = 0.13;    // reflectivity for PAR
    double _rt = 30;        // residence time (days)
    double _rd25 = 1.0;     // litter decomposition rate at 25 C (kgC kgC-1 yr-1)
    double _erd = 50;       // kJ mol-1
    double _litter = 0.1;   // litter carbon (kgC m-2), carried from run to run
    double lai[kDays] = {};  // leaf area index of day 1 to 365
    double carbon = 0;          // kgC m-2
    double decomposition = 0;   // litter decomposition of the sub-step (umol m-2 s-1)
    double temperature = 0;     // K
    // per-record sums in the order of the output columns
    double sumT = 0, sumCarbon = 0, sumLitter = 0, sumDecomposition = 0, sumEvaporation = 0, sumTranspiration = 0,
           sumRn = 0, sumH = 0, sumLE = 0;

    // The table value of a day; day 366 of a leap year takes day 365's.
    double laiOfDay(int day) const;
    // The default seasonal curve of a layer kind (0 tree, 1 shrub).
    void setDefaultTable(int kind);

    bool initialize(const ForcingRecord& first, Site& site, const Plant& layer, bool restart);
    bool readParameters(Site& site, const std::string& path);
    bool writeParameters(Site& site, const std::string& path);
    bool openOutput(Site& site, const std::string& path, bool restart);
    bool saveParameters(Site& site);  // false with the error text of the last failure
    bool writeLine(const ForcingRecord& r, Site& site);
};

}  // namespace ecfx

#endif
