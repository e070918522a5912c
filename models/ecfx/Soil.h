// The ground under the plant layers: a column of layers with temperature
// and water content under a surface that exchanges radiation, heat and
// vapour, owning the fine and the coarse root pools.
#ifndef ECFX_SOIL_H
#define ECFX_SOIL_H

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Aerodynamics.h"
#include "Root.h"

namespace ecfx {

class Soil {
public:
    Soil();

    AeroState aero;
    Root fine, coarse;
    std::string name;
    std::ofstream outputFile;
    double _rgh = 0.01;        // surface roughness length (m)
    double _fcv = 1;           // structural factor for the apparent heat capacity
    double _fgh = 1;           // structural factor for the apparent thermal conductivity
    double _b = 6.6;           // exponent of the retention and conductivity curves
    double _psie = -3.3;       // air-entry water potential (J kg-1)
    double _ks = 7.2e-05;      // saturated hydraulic conductivity (kg s m-3)
    double _porosity = 0.53;   // m3 m-3
    double surfaceTemperature = 0;  // mean of the top two layers, where litter and roots decompose (K)
    double skinTemperature = 0;     // of the surface itself, which exchanges radiation, heat and vapour (K)
    double _Td = 6 + 273.15;   // temperature of the deepest layer (K)
    double _W0 = 0.32;         // initial water fraction of the top layer (m3 m-3)
    double _Wd = 0.45;         // water fraction of the deepest layer (m3 m-3)
    double _refl = 0.1;        // surface reflectivity for visible light
    double _zr = 3;            // depth of the root distribution (m)
    double _kw = 0.1, _pw = 2; // moisture coefficient and power of decomposition
    double runoff = 0;           // water that reached the surface and did not enter (kg m-2)
    double surfaceHumidity = 0;  // saturation specific humidity of the surface (kg kg-1)
    double moistureFactor = 1;   // of decomposition, 0 to 1
    double fluxSum = 0;          // surface flux into the ground summed over the record (W m-2)
    double sensibleHeat = 0;     // surface to air, of the last sub-step (W m-2)
    double netRadiation = 0;     // of the surface, of the last sub-step (W m-2)
    double latentHeat = 0;       // of the evaporation (dew negative), of the last sub-step (W m-2)
    double evaporation = 0;      // from the top layer, dew negative, of the last sub-step (kg m-2 s-1)
    double heatConductance = 0.1;    // surface to the air above it, of the last sub-step (m s-1)
    double vapourConductance = 0.1;  // the same for water vapour (m s-1)
    double uptakeLeft = 0;       // what the roots may still take in the sub-step (kg m-2)
    double bottomOutflow = 0;    // water the column gave the fixed deepest layer in the last sub-step (kg m-2)
    double surfaceFlux = 0;      // into the ground at the surface, Rn - H - LE, of the last sub-step (W m-2)
    double sumH = 0, sumLE = 0;  // sensible and latent heat summed over the record (W m-2)
    // per layer, index 0 at the top
    std::vector<double> T;            // K
    std::vector<double> C;            // apparent volumetric heat capacity (J m-3 K-1)
    std::vector<double> dW;           // water change of the sub-step (kg m-2)
    std::vector<double> G;            // heat flux into the layer (W m-2)
    std::vector<double> W;            // water content (kg m-2)
    std::vector<double> rootFraction; // sums to 1
    std::vector<double> dz;           // thickness (m)
    std::vector<double> sumT, sumW;
    std::vector<double> uptakeRoom;   // water above the floor once the sub-step's flows are applied (kg m-2)
    std::vector<double> work[4];      // scratch of the water steps

    std::size_t layers() const { return dz.size(); }
    // The water layer i keeps at least, 5 % of its pores (kg m-2).
    double floorWater(std::size_t i) const { return 0.05 * _porosity * dz[i] * 1000; }
    // water (kg m-2) held between layer i's floor and its porosity
    double withinLimits(std::size_t i, double water) const {
        return std::min(std::max(water, floorWater(i)), _porosity * dz[i] * 1000);
    }
    // Whether the roots reach layer i: a free layer with a root share.
    bool rooted(std::size_t i) const { return i + 1 < layers() && rootFraction[i] > 0; }
    // The water the roots can take: what the layers they reach hold above
    // their floors (kg m-2).
    double rootSupply() const;
    // Whether a water fraction (m3 m-3) lies between the floor and the
    // porosity, as six written digits give them.
    bool isWaterFraction(double theta) const;
    void setupLayers();
    bool initialize(const ForcingRecord& first, Site& site);
    bool readParameters(Site& site, const std::string& path);
    bool writeParameters(Site& site, const std::string& path);
    bool openOutput(Site& site, const std::string& path);
    bool output(const ForcingRecord& r, Site& site);

    bool energyStep(const ForcingRecord& r, Site& site);
    bool surfaceBalance(const ForcingRecord& r, Site& site);
    void moveWater(double dt);
    void conductHeat();
    // The layer's apparent heat capacity (J m-3 K-1) and thermal
    // conductivity (W m-1 K-1) from its water, roots and minerals.
    void layerHeatProperties(std::size_t i, double& capacity, double& conductivity) const;
    bool waterStep(const ForcingRecord& r, Site& site);
};

}  // namespace ecfx

#endif
