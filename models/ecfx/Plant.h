// One storey of vegetation: the tree layer (kind 0) or the shrub layer
// (kind 1), with its foliage, leaf and stem, the air inside it, and its
// radiation and intercepted-water records.
#ifndef ECFX_PLANT_H
#define ECFX_PLANT_H

#include <fstream>
#include <string>

#include "Aerodynamics.h"
#include "Foliage.h"
#include "Stem.h"

namespace ecfx {

// Radiation of a layer (W m-2).
struct PlantRadiation {
    double absorbedDown = 0;   // visible absorbed by the foliage from the downward stream (sunlit)
    double absorbedUp = 0;     // visible absorbed by the foliage from the upward stream (shaded)
    double netFoliage = 0;     // net radiation of the foliage
    double netStem = 0;        // net radiation of the stems
    double longWaveTop = 0;    // long-wave arriving at the top
    double longWaveBelow = 0;  // long-wave arriving from below
    double visibleTop = 0;     // visible arriving at the top; after the profile, the downward stream left
    double visibleBelow = 0;   // visible arriving from below; after the profile, the upward stream left
    double longWaveOutBottom = 0;
    double longWaveOutTop = 0;
    double visibleOutBottom = 0;
    double visibleOutTop = 0;
};

// Water on the surfaces of a layer: index 0 foliage, 1 stems.
struct SurfaceWater {
    double wetFraction[2] = {0, 0};
    double evaporation[2] = {0, 0};   // kg m-2 s-1, negative for dew
    double transpiration = 0;         // foliage only (kg m-2 s-1)
    double store[2] = {0, 0};         // kg m-2
    double drainage[2] = {0, 0};      // kg m-2 s-1
    double interception[2] = {0, 0};  // kg m-2 s-1
    double down[2] = {0, 0};          // water leaving downward (kg m-2 s-1)
    double deficit[2] = {0, 0};       // saturation humidity of the surface less the canopy air's (kg kg-1)
};

class Plant {
public:
    Plant();

    AeroState aero;
    PlantRadiation radiation;
    SurfaceWater water;
    Foliage foliage;
    Stem stem;
    std::string name;
    std::ofstream outputFile;
    int kind = 0;
    double _ztop = 20, _zbot = 5;  // m
    double _pai = 0.65;            // cover in the low growth season
    double _fpr = 1, _fem = 1;     // structural factors for interception and emissivity
    double _alloc1 = 0.35, _alloc2 = 0.25, _alloc3 = 0.35, _alloc4 = 0.05;
    double canopyTemperature = 0;  // K, air at the exchange height
    double canopyHumidity = 0;     // kg kg-1
    double sumCanopyT = 0, sumCanopyQ = 0, sumH = 0, sumVisDown = 0, sumVisUp = 0, sumLwDown = 0, sumLwUp = 0;
    double sensibleHeat = 0;       // to the air above, of the last sub-step (W m-2)
    double heatStored = 0;         // gained by foliage and stems in the last sub-step (W m-2)

    double lai() const { return foliage.carbon * foliage._sla; }
    double sai() const { return stem._carbon * stem._ssa; }
    double densityFactor() const;
    double allocationSum() const { return _alloc1 + _alloc2 + _alloc3 + _alloc4; }
    // mean element size of foliage and stems (m)
    double elementSize() const;

    bool initialize(const ForcingRecord& first, Site& site);
    bool readParameters(Site& site, const std::string& path);
    bool writeParameters(Site& site, const std::string& path);
    bool openOutput(Site& site, const std::string& path, bool restart);
    bool energyStep(const ForcingRecord& r, Site& site);
    bool waterStep(const ForcingRecord& r, Site& site);
    bool output(const ForcingRecord& r, Site& site);
    bool saveParameters(Site& site);

    void radiationStep();
    void radiationProfile();
    void surfaceWater(int surface, double input, const ForcingRecord& r, const Site& site);
    void interception(const Site& site, int surface);
    // Where the soil cannot supply what the leaves' stomata would pass,
    // they pass only the supply; see PlantStep.cpp.
    void holdToRootSupply(const ForcingRecord& r, const Site& site);
};

}  // namespace ecfx

#endif
