// Leaf physiology of a plant layer: Rubisco- and electron-transport-limited
// photosynthesis and a stomatal conductance proportional to assimilation
// over CO2, solved for the intercellular CO2 in each sub-step.
#ifndef ECFX_LEAF_H
#define ECFX_LEAF_H

#include <fstream>
#include <string>

namespace ecfx {

class Site;
class Plant;
struct ForcingRecord;

// What one solver pass finds, kept for the output sums and the tests.
struct LeafPass {
    double Kc = 0, Ko = 0, tau = 0, gammaStar = 0;  // umol mol-1 (tau dimensionless)
    double Rd = 0;       // dark respiration (umol m-2 s-1)
    double Q = 0;        // absorbed photons (umol m-2 s-1)
    double J = 0;        // electron transport rate (umol m-2 s-1)
    double Vm = 0;       // carboxylation rate (umol m-2 s-1)
    double Km = 0;       // umol mol-1
    double A = 0;        // gross assimilation (umol m-2 s-1)
    double gs = 0;       // stomatal conductance to CO2 (mol m-2 s-1); water vapour passes 1.6 gs
    double gb = 0;       // boundary layer of the pass's leaves, both sides, to water vapour (mol m-2 s-1)
    double Ci = 0, Cs = 0;  // umol mol-1
    int iterations = 0;
};

class Leaf {
public:
    Leaf();

    std::string name;
    std::ofstream outputFile;
    int _vpd = 1;
    double _vmax = 75, _jmax = 85, _topt = 38, _ep = 220, _ea = 55, _qn = 8.5;
    double _rd25 = 1.5, _erd = 50, _g0 = 0.003, _g1 = 5.6, _gd = 1.0, _stress = 5.0;
    // per-record sums in the order of the output columns
    double sumA = 0, sumRd = 0, sumVm = 0, sumJ = 0, sumKm = 0, sumCs = 0, sumCi = 0, sumGamma = 0,
           sumGs = 0, sumGb = 0, sumAbsorbedRatio = 0;
    double stomatalConductance = 0;  // of both passes, for water vapour (m s-1)
    double shadedConductance = 0;    // the shaded pass's gs to CO2 (mol m-2 s-1)
    double darkRespiration = 0;      // of the layer in the sub-step (umol m-2 s-1)
    double grossAssimilation = 0;    // of the layer in the sub-step (umol m-2 s-1)
    LeafPass last;                   // the last pass solved
    LeafPass shaded;                 // the shaded pass of the sub-step

    bool initialize(Site& site, const Plant& layer);
    bool readParameters(Site& site, const std::string& path);
    bool writeParameters(Site& site, const std::string& path);
    bool openOutput(Site& site, const std::string& path, bool append);
    // pass 1 shaded (light from the upward stream), 0 sunlit
    bool iterate(const ForcingRecord& r, Site& site, const Plant& layer, int pass);
    // The roots supply only part of what the stomata just solved would
    // pass: both passes' stomata close to `share` (0 to 1) of their
    // conductance, and A, Ci and Cs follow from the CO2 balance at it.
    void holdConductance(const ForcingRecord& r, double share);
    bool writeLine(const ForcingRecord& r, Site& site);
};

}  // namespace ecfx

#endif
