// The forest model: an hourly two-layer (canopy and ground) model of energy,
// water and carbon exchange with living and litter carbon pools, driven by a
// comma-separated forcing file and run over spin-up years.
#ifndef SLVX_MODEL_H
#define SLVX_MODEL_H

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "SlvxInput.h"

#include "kvscriptfile.h"

// Quantities one step computes and hands from section to section; kept
// after the step so that tests can check the step's balances.
struct SlvxStepTerms {
    // radiation (W/m2); the long-wave as the balance absorbed it, at the
    // end-of-step temperatures
    double Lnet = 0, Lu = 0, Ls = 0, Lg = 0;
    double Su = 0, Ss = 0, Sg = 0, Sc = 0, PAR = 0, Rn = 0;
    // the leaves' short-wave share against that of the stand of the
    // defaults (LAI 4.68), at most 1: it scales the PAR they absorb and
    // their photosynthetic capacity
    double leafShare = 0;
    // stability and winds
    double rho = 0;                       // air density (kg/m3)
    double zeta1 = 0, zeta2 = 0;          // from the last step's sensible heat
    double psih1 = 0, psim1 = 0, psih2 = 0, psim2 = 0;
    double L1 = 0, utop = 0, aw = 0, ub = 0;
    double wind = 0;                      // the wind above with free convection (m/s)
    // conductances (m/s; gbc in mol/m2/s); ga and gaw of the second pass
    double ga = 0, gaw = 0, gg = 0, ggw = 0, ghu = 0, gvu = 0, ghs = 0, gvs = 0, gbc = 0;
    // photosynthesis (mol/m2/s)
    double Gamma = 0, Vm = 0, Ag = 0, An = 0;
    // canopy water (kg/m2/s): interception, throughfall, drip; the wet
    // evaporation of leaves and stems and the transpiration of the first and
    // of the second pass, and the ground's evaporation (of the second)
    double Iu = 0, Is = 0, Pg = 0, Du = 0, Ds = 0;
    double Eu1 = 0, Es1 = 0, Tr1 = 0, Eu2 = 0, Es2 = 0, Tr2 = 0, Eg = 0;
    double qu = 0, qs = 0;                // saturation humidity of leaves and stems at the start of the step
    double dqu = 0, dqs = 0, dqg = 0;     // change of qu, qs and qg with temperature (kg/kg/K)
    double qg = 0;                        // ground surface humidity (kg/kg)
    double hg = 0;                        // its share of saturation
    double rst = 0;                       // resistance to transpiration (s/m)
    double fu = 0, fs = 0;                // wet fractions of leaves and stems after interception
    double keptU = 0, keptS = 0;          // water the stores keep after the step's drip, without evaporation (kg/m2)
    double qc1 = 0;                       // canopy humidity of the first pass (kg/kg)
    double runoff = 0;                    // water the soil could not take (kg/m2/s)
    double drainage = 0;                  // the deep layer's drainage of the step (kg/m2/s)
    double LE = 0;                        // latent heat flux (W/m2)
    double Tg0 = 0;                       // ground temperature at the start of the step (K)
    double Cu = 0, Cs = 0, capG = 0;      // heat capacities of leaves, stems and ground in the balance (J/m2/K)
    double kgd = 0;                       // conductance from the ground to the deep layer over the step (W/m2/K)
    // soil
    double G = 0;                         // ground heat flux (W/m2)
    // carbon
    double NPP = 0;                       // kg C/m2/s
    double ku = 0, ks = 0, kf = 0, kr = 0; // litter decomposition rates (1/s)
    double NEE = 0;                       // kg C/ha per step (the output column)
};

// Stability corrections for heat and momentum of a stability parameter zeta.
struct SlvxStability {
    double psih;
    double psim;
};
SlvxStability stabilityCorrections(double zeta);

// The parameter block, the state block and the terms of the last step: every
// number the model holds, kept apart from its streams so that a run can put
// them all back when it fails.
struct SlvxModelValues {
    // --- the parameter block, in the order of the parameter table
    double latitude, longitude, elevation;
    double reserved;  // kept at 0, never used
    double spinup, dt;
    double afr_u, afr_s, afr_f, afr_r, coef_b;
    double c_u, c_s, c_f, c_r, c_lu, c_ls, c_lf, c_lr;
    double cp_u, cp_s, cp_sm, cp_org, coef_stomatal, dim_u, dim_s, diffuse_depth;
    double f_water, f_air, f_soil, fr_par, fr_org, fr_loss, gs_u, gamma_u;
    double ko15, kc15, lambda, leaf_width, o2, psie, porosity;
    double resp_u, resp_s, resp_f, resp_r, reflectivity, rough_u, rough_g;
    double sla, sai, soil_density, stress, shf_total, shf_ground, t_drip, tau15;
    double tau_u, tau_s, tau_f, tau_r, thick_g, thick_d, theta_g, theta_d;
    double theta_fc, theta_wilt, transm_u, transm_s, ustar_a1, ustar_2g;
    double z_obs, z_1, z_2;

    // --- the state block
    double eps_s = 0, co2_a = 0.000365, ci = 0, cs = 0, cap_g = 0, cap_d = 0;
    double drain = 0, d_0 = 0, eps_u = 0, air_g = 0, air_d = 0, frac_solid = 0;
    double lw_in = 0, sw_in = 0, w_u = 0, w_s = 0, w_g = 0, w_d = 0, psi_grad = 0;
    double lambda_g = 0, lambda_d = 0, lai = 0, p_air = 97585.13, prec = 0;
    double q_c = 0.01, q_air = 0, rh_c = 0.3, phi = 0, t_air = 0;
    double t_s = 298.16, t_u = -1, t_g = 298.16, t_d = 298.16, t_c = 298.16;
    double hour = 0, u_air = 0, u_c = 0.01, beta_g = 0, beta_d = 0, wcap_s = 0;
    double wsat_g = 0, wsat_d = 0, wwilt_g = 0, wwilt_d = 0, wfc_g = 0, wfc_d = 0;
    double year = 0, day_of_year = 0, z_c = 0;
    // logarithms of the wind profile's height ratios, fixed by the set-up:
    // (z_obs - d_0) / rough_u, (z_1 - d_0) / rough_u, z_2 / rough_g, z_c / rough_g
    double ln_obs = 0, ln_top = 0, ln_z2 = 0, ln_zc = 0;
    // 1 / the long-wave emissivities of the leaves and stems of the stand of
    // the defaults (LAI 4.68, sai 1), by which thinner ones scale their
    // short-wave shares, fixed by the set-up
    double inv_eps_u_ref = 0, inv_eps_s_ref = 0;
    // The moisture fractions and layer thicknesses the last step left: while
    // the parameters still hold them, the soil's water (and its drainage) is
    // the step's, and the next run's set-up keeps it rather than rebuilding
    // it from fractions that lag a step behind; -1 before any step.
    double left_theta_g = -1, left_theta_d = -1, left_thick_g = -1, left_thick_d = -1;

    // The terms of the last step.
    SlvxStepTerms terms;

    // The 13 values of the output row of the last step, in file order.
    void outputRow(double (&row)[13]) const;

    // Whether the step left only finite numbers where they matter: in the
    // parameters and the state, which the next step starts from, and in the
    // output row. A passing term may be infinite: a stability parameter is
    // bounded to +-3 by its corrections whatever its size.
    bool allFinite() const;

    // The refusal of the first parameter value the step cannot run, naming
    // the parameter and its bound; empty when all can run.
    std::string parameterProblem() const;
};

class SlvxModel : public SlvxModelValues {
public:
    SlvxModel();

    // --- engine-facing members
    std::ifstream input;
    // The process's standard output itself when io names it: what the run
    // writes and what the script prints keep their order.
    kvfile::OutputStream output;
    EngineContext callbackContext = nullptr;
    ScriptFunction callbackFunction = nullptr;
    // The paths that io gave for the next run; without them (filesNamed
    // false) the run reads and writes the default paths.
    bool filesNamed = false;
    std::string inputPath, outputPath;
    // Why a file named did not open (": not a regular file"), for the run's message.
    std::string inputReason, outputReason;
    // Whether the last run failed because the script callback failed: the
    // engine then raises the callback's own error when the method returns.
    bool callbackFailed = false;

    // Saturation specific humidity (kg/kg) at temperature T (K) and p_air.
    double qsat(double T) const;
    // The same, with its change with temperature (kg/kg/K) in slope.
    double qsat(double T, double& slope) const;

    // Opens the files of the next run (what the script method io does).
    void openFiles(const std::string& inputFile, const std::string& outputFile);

    // Run driver: reads the input, spins up, writes the output. Returns the
    // failure text, empty when the run succeeded; a failed run leaves every
    // parameter and state value as it was before the run.
    std::string run();
    // The first count records in order; the failure text of a record whose
    // step leaves a value that is not a finite number, else empty.
    std::string runRecords(const SlvxRecords& records, std::size_t count);
    void copyRecord(const double* record);
    void setUp();
    void initFirstRecord();
    // One time step, then the output row when spinup is at most 0; false,
    // with no row written, when the step leaves a value that is not finite.
    bool step();

private:
    // False when the script callback failed.
    bool reportProgress();
    void writeHeader();
    void writeOutputRow();
    void closeFiles();
    // The sections of the step, without the output row.
    void advance();
    // The failure text of record i, whose step was not finite: names the
    // line and column of the value that causes it where one is found.
    std::string stepFailureText(const SlvxRecords& records, std::size_t i, const SlvxModelValues& beforePrevious,
                                const SlvxModelValues& beforeRecord);
    // Whether the steps of records first..last, from `start`, stay finite
    // when `field` of record first takes the value of the record next to it.
    bool stepsFiniteWith(const SlvxRecords& records, std::size_t first, std::size_t last,
                         const SlvxModelValues& start, int field);

    // Sections of the step, in order.
    void stepPrecipitationAndAbsorptivity();
    void stepRadiation();
    void stepStabilityAndWinds();
    void stepConductances();
    // Stability corrections, friction velocity and conductance above the
    // canopy for the sensible heat H (W/m2) and the canopy air's excess over
    // the air above (K), with free convection; returns the stability parameter.
    double aboveCanopyStability(double H, double excess = 0);
    void stepPhotosynthesis();
    void stepCanopyWater();
    void stepEnergyBalance();
    void stepSurfaceFluxes();
    void stepSoilWater();
    void stepSoilHeat();
    void stepCarbon();

    // Soil heat capacities and conductivities from the current soil water.
    void updateSoilThermalProperties();
};

#endif
