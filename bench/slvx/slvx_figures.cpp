// The forest model's annual figures as a forest modeller reads them: 30
// spin-up years over the first year of the generated hourly forcing, then
// four more years, each summed from the output row's own terms (GPP, NEE,
// Rn, H, LE, G, their annual means too) and from the step's vapour fluxes
// (ET and its transpiration share).
#include <cmath>
#include <cstdio>

#include "SlvxConstants.h"
#include "SlvxForcing.h"
#include "SlvxModel.h"

int main() {
    const std::vector<double> records = makeSlvxForcing(8760);
    SlvxModel m;
    m.spinup = 1;  // keeps the step from writing rows
    m.setUp();
    auto hour = [&](std::size_t i) {
        m.copyRecord(&records[i * 11]);
        if (m.t_u <= 0) m.initFirstRecord();
        m.step();
    };
    for (int year = 0; year < 30; ++year)
        for (std::size_t i = 0; i < 8760; ++i) hour(i);
    std::printf("year  GPP gC/m2  NEE gC/m2  ET mm  Tr share  Bowen summer midday  night LE W/m2  "
                "Rn-H-LE+G W/m2 (of Rn)  mean Rn H LE G W/m2\n");
    for (int year = 0; year < 4; ++year) {
        double gpp = 0, nee = 0, et = 0, tr = 0, hMid = 0, leMid = 0, leNight = 0, rn = 0, rest = 0;
        double h = 0, le = 0, g = 0;
        int nights = 0;
        for (std::size_t i = 0; i < 8760; ++i) {
            hour(i);
            double row[13];
            m.outputRow(row);
            const SlvxStepTerms& s = m.terms;
            gpp += row[10];
            nee += row[8] / 10;  // kg C/ha to g C/m2
            et += (s.Eg + s.Eu2 + s.Tr2 + s.Es2) * m.dt;  // kg/m2 = mm
            tr += s.Tr2 * m.dt;
            const double day = row[1], clock = row[2];
            if (day >= 152 && day < 244 && clock >= 11 && clock <= 14) {
                hMid += row[6];
                leMid += row[7];
            }
            if (m.sw_in <= 0) {
                leNight += row[7];
                ++nights;
            }
            rn += row[3];
            h += row[6];
            le += row[7];
            g += row[5];
            rest += row[3] - row[6] - row[7] + row[5];
        }
        std::printf("%d  %8.1f  %8.1f  %6.1f  %6.3f  %6.3f  %6.2f  %6.3f (%.3f %%)  %6.1f %6.1f %6.1f %6.2f\n",
                    year + 1, gpp, nee, et, tr / et, hMid / leMid, leNight / nights, rest / 8760, 100 * rest / rn,
                    rn / 8760, h / 8760, le / 8760, g / 8760);
    }
    return 0;
}
