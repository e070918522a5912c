"""Reference forest model in plain Python, transcribed from the model's
equations on its own, to check the plug-in's output rows."""
import math

import numpy as np

SIGMA = 5.67e-8
KARMAN = 0.41
CPA = 1004.64
LV = 2510400.0
CW = 4180.0
TFREEZE = 273.16

DEFAULTS = dict(
    latitude=0, longitude=0, elevation=0, spinup=30, dt=3600,
    afr_u=0.35, afr_s=0.25, afr_f=0.35, afr_r=0.05, coef_b=9.066,
    c_u=0.36, c_s=18, c_f=0.1, c_r=0.75, c_lu=0.5, c_ls=0.25, c_lf=0.45, c_lr=0.15,
    cp_u=2109, cp_s=21090, cp_sm=870, cp_org=1920, coef_stomatal=7,
    dim_u=0.072, dim_s=0.1, diffuse_depth=1, f_water=0.92, f_air=1.75, f_soil=0.54,
    fr_par=0.87, fr_org=0.5, fr_loss=0.3, gs_u=0, gamma_u=0.015, ko15=0.25,
    kc15=0.00015, lambda_=0.1, leaf_width=0.1, o2=0.21, psie=223.9, porosity=0.477,
    resp_u=1.242e-8, resp_s=1.242e-8, resp_f=1.0212e-8, resp_r=1.0212e-8,
    reflectivity=0.09, rough_u=4.0, rough_g=0.005, sla=13, sai=1, soil_density=2650,
    stress=-5, shf_total=20.2, shf_ground=-18.5, t_drip=43200, tau15=4500,
    tau_u=31536000, tau_s=788400000, tau_f=31536000, tau_r=788400000,
    thick_g=0.1, thick_d=4.9, theta_g=0.36, theta_d=0.36, theta_fc=0.36,
    theta_wilt=0.23, transm_u=0.16, transm_s=0.19, ustar_a1=0.01, ustar_2g=0.01,
    z_obs=65, z_1=40, z_2=30,
)


def psi_pair(zeta):
    z = min(zeta, 3.0)
    if z < -3.0:
        z = -3.0
    if z >= 0:
        h = 6.0 * math.log(1.0 + z)
        return h, h
    h = -2.0 * math.log((1.0 + math.sqrt(1.0 - 16.0 * z)) / 2.0)
    return h, 0.6 * h


class Forest:
    def __init__(self, **overrides):
        self.p = dict(DEFAULTS)
        self.p.update(overrides)
        # state with constructor values
        self.co2_a = 0.000365
        self.ci = 0.0
        self.cs = 0.0
        self.w_u = 0.0
        self.w_s = 0.0
        self.p_air = 97585.13
        self.q_c = 0.01
        self.rh_c = 0.3
        self.t_s = 298.16
        self.t_u = -1.0
        self.t_g = 298.16
        self.t_d = 298.16
        self.t_c = 298.16
        self.u_c = 0.01

    def qsat(self, T):
        tc = T - TFREEZE
        e = 610.78 * 10.0 ** (7.5 * tc / (tc + 237.3))
        return 0.622 * e / (self.p_air - 0.378 * e)

    def dqsat(self, T):
        tc = T - TFREEZE
        e = 610.78 * 10.0 ** (7.5 * tc / (tc + 237.3))
        dedT = e * math.log(10.0) * 7.5 * 237.3 / (tc + 237.3) ** 2
        return 0.622 * self.p_air / (self.p_air - 0.378 * e) ** 2 * dedT

    def soil_heat_props(self):
        p = self.p
        self.cap_d = p['soil_density'] * p['thick_d'] * self.frac_solid * p['cp_sm'] + self.w_d * 4180
        self.cap_g = (p['fr_org'] * 2 * (p['c_ls'] + p['c_lu']) * p['cp_org']
                      + p['soil_density'] * p['thick_g'] * self.frac_solid * p['cp_sm']
                      + self.w_g * 4180)

        def lam(theta, a):
            num = 0.025 * p['f_air'] * a + 0.596 * p['f_water'] * theta + 2.5 * p['f_soil'] * self.frac_solid
            den = p['f_soil'] * self.frac_solid + p['f_air'] * a + p['f_water'] * theta
            return num / den
        self.lambda_g = lam(p['theta_g'], self.air_g)
        self.lambda_d = lam(p['theta_d'], self.air_d)

    def setup(self):
        p = self.p
        p['rough_u'] = 0.1 * p['z_1']
        self.d_0 = 0.7 * p['z_1']
        self.z_c = p['rough_u'] + self.d_0
        self.eps_s = 1 - math.exp(-p['sai'] / (2 * p['diffuse_depth']))
        self.wcap_s = 0.1 * p['sai']
        self.lai = p['sla'] * p['c_u']
        self.phi = p['porosity']
        self.air_g = p['porosity'] - p['theta_g']
        self.air_d = p['porosity'] - p['theta_d']
        self.frac_solid = 1 - p['porosity']
        self.wfc_g = p['theta_fc'] * p['thick_g'] * 1000
        self.wfc_d = p['theta_fc'] * p['thick_d'] * 1000
        self.wsat_g = p['thick_g'] * p['porosity'] * 1000
        self.wsat_d = p['thick_d'] * p['porosity'] * 1000
        self.wwilt_g = p['theta_wilt'] * p['thick_g'] * 1000
        self.wwilt_d = p['theta_wilt'] * p['thick_d'] * 1000
        # a further run keeps the water the last step left while the moisture
        # fractions and layers are as that step left them
        left = getattr(self, 'left', None)
        keep = (left == (p['theta_g'], p['theta_d'], p['thick_g'], p['thick_d'])
                and self.w_g <= self.wsat_g and self.w_d <= self.wsat_d)
        if not keep:
            self.w_g = p['theta_g'] * p['thick_g'] * 1000
            self.w_d = p['theta_d'] * p['thick_d'] * 1000
            self.drain = 1e-6
        self.beta_g = min(1.0, (self.w_g - self.wwilt_g) / (self.wfc_g - self.wwilt_g))
        self.beta_d = min(1.0, (self.w_d - self.wwilt_d) / (self.wfc_d - self.wwilt_d))
        self.psi_grad = p['psie'] * p['coef_b'] / (-1000 * p['thick_g'])
        self.soil_heat_props()

    def load(self, rec):
        (self.year, self.doy, self.hour, self.t_air, self.q_air, self.u_air,
         self.sw_in, self.lw_in, self.prec, self.p_air, co2) = rec
        self.co2_a = co2 * 1e-6

    def first_record(self):
        self.t_c = self.t_s = self.t_u = self.t_g = self.t_d = self.t_air
        qs = self.qsat(self.t_air)
        self.rh_c = max(0.3, self.q_c / qs)
        if self.q_c > qs:
            self.q_c = qs
            self.rh_c = 1.0
        self.ci = self.co2_a
        self.cs = self.co2_a
        self.u_c = self.u_air

    def step(self):
        p = self.p
        dt = p['dt']
        lai = self.lai
        sai = p['sai']
        # 1
        self.prec = self.prec / dt
        P = self.prec
        eu = 1 - math.exp(-lai / (2 * p['diffuse_depth']))
        es = self.eps_s
        # 2
        Tu, Ts, Tg = self.t_u, self.t_s, self.t_g
        lw = self.lw_in
        Lnet = lw - eu * SIGMA * Tu ** 4 - (1 - eu) * es * SIGMA * Ts ** 4 - (1 - es) * (1 - eu) * SIGMA * Tg ** 4
        Ls = eu * es * SIGMA * Tu ** 4 + es * SIGMA * Tg ** 4 + es * (1 - eu) * lw - 2 * es * SIGMA * Ts ** 4
        Lg = (1 - es) * eu * SIGMA * Tu ** 4 + (1 - es) * (1 - eu) * lw + es * SIGMA * Ts ** 4 - SIGMA * Tg ** 4
        Lu = (1 - es) * eu * SIGMA * Tg ** 4 + es * eu * SIGMA * Ts ** 4 + eu * lw - 2 * eu * SIGMA * Tu ** 4
        sw = self.sw_in
        # shares of the stand of the defaults (LAI 4.68, sai 1), scaled down
        # by the emissivity in a thinner stand; the ground takes the rest
        share_u = min(1.0, eu / (1 - math.exp(-4.68 / (2 * p['diffuse_depth']))))
        share_s = min(1.0, es / (1 - math.exp(-1.0 / (2 * p['diffuse_depth']))))
        if sw > 0:
            Su = (1 - p['reflectivity'] - p['transm_u']) * sw * share_u
            Ss = p['transm_u'] * (1 - p['transm_s']) * sw * share_s
            Sg = (1 - p['reflectivity']) * sw - Su - Ss
            Sc = Su + Ss
            PAR = 0.4432 * sw
        else:
            Su = Ss = Sg = Sc = PAR = 0.0
        Rn = None
        # 3
        rho = self.p_air / (287.04 * self.t_c)
        rcp = rho * CPA
        L1 = math.log((p['z_obs'] - self.d_0) / p['rough_u'])
        wind = max(self.u_air, 0.1)

        def above(H, excess=0.0):
            """Stability above the canopy for the sensible heat H: zeta at the
            reference height and at the roughness length, the friction velocity
            and the conductance ga, with the wind joined by the convective
            velocity scale of H, or of the canopy air's excess over the air
            carried by free convection alone, whichever is larger."""
            T = (self.t_air + self.t_c) / 2
            z = self.z_c * 0.41 * 9.80616 * H / (p['ustar_a1'] ** 3 * T * (-rcp))
            h_top, m_top = psi_pair(z)
            h_bottom, m_bottom = psi_pair(z * math.exp(-L1))
            ph, pm = h_top - h_bottom, m_top - m_bottom
            D1 = (L1 + ph) * (L1 + pm)
            if D1 == 0:
                D1 = 0.1
            b = 9.80616 * 1000.0 / T
            w_star = (b * H / rcp) ** (1.0 / 3.0) if H > 0 else 0.0
            if excess > 0 and D1 > 0:
                w_star = max(w_star, math.sqrt(b * 0.41 ** 2 * excess / D1))
            u = math.hypot(wind, w_star)
            p['ustar_a1'] = 0.41 * u / (L1 + pm)
            return pm, 0.41 ** 2 * u / D1

        pm1, ga = above(p['shf_total'])
        z2 = p['rough_g'] * 0.41 * 9.80616 * p['shf_ground'] / (p['ustar_2g'] ** 3 * ((self.t_c + self.t_g) / 2) * (-rcp))
        ph2, pm2 = psi_pair(z2)
        utop = max(0.1, (math.log((p['z_1'] - self.d_0) / p['rough_u']) + pm1) * p['ustar_a1'] / 0.41)
        aw = math.sqrt(0.2 * lai * p['z_1'] / ((6 * p['leaf_width'] ** 2 * p['z_1'] / (3.141593 * lai)) ** 0.333333)) if lai > 0 else 0.0
        self.u_c = max(0.1, utop * math.exp((self.z_c / p['z_1'] - 1) * aw))
        ub = max(0.1, utop * math.exp((p['z_2'] / p['z_1'] - 1) * aw))
        p['ustar_2g'] = 0.41 * ub / (math.log(p['z_2'] / p['rough_g']) + pm2)
        # 4
        L2 = math.log(self.z_c / p['rough_g'])
        gg = 0.41 ** 2 * self.u_c / ((L2 + pm2) * (L2 + ph2))
        mv = 0.029 / rho
        ru = math.sqrt(self.u_c / p['dim_u'])
        ghu = max(0.159, 0.135 * ru) * mv
        gvu = max(0.173, 0.147 * ru) * mv
        rs = math.sqrt(self.u_c / p['dim_s'])
        ghs = max(0.159, 0.135 * rs) * mv
        gvs = max(0.173, 0.147 * rs) * mv
        gbc = min(10.0, max(0.1, 0.11 * ru))
        # 5
        Tl = max(1e-5, self.t_u - 273.16)
        x = 0.00347 - 1 / self.t_u
        fw = (1 - math.exp(p['stress'] * max(0.0, self.beta_d))) / (1 - math.exp(p['stress']))
        Vm = 8.5e-5 * math.exp(3500 * x) / ((1 + math.exp(0.4 * (5 - Tl))) * (1 + math.exp(0.4 * (Tl - 50)))) * fw * share_u
        gam = p['o2'] / (2 * p['tau15'] * math.exp(-5000 * x))
        Kc = p['kc15'] * math.exp(6000 * x)
        Ko = p['ko15'] * math.exp(1400 * x)
        lo = 1.05 * gam
        hi = max(0.002, lo)
        gmin = 0.01 * fw
        gs_old = p['gs_u']

        def exchange(c):
            Je = p['fr_par'] * share_u * PAR * 4.59e-6 * 0.06 * (c - gam) / (c + 2 * gam) if PAR > 0 else 0.0
            Jc = Vm * (c - gam) / (Kc * (1 + p['o2'] / Ko) + c)
            Ag = min(Je, Jc)
            An = Ag - p['gamma_u'] * Vm
            cs = max(lo, self.co2_a - (An / (lai * gbc) if lai > 0 else 0.0))
            gs = max(max(gmin, (p['coef_stomatal'] * An * self.rh_c / cs + gmin + gs_old) / 2), 1e-5)
            return Ag, An, cs, gs

        def residual(c):
            _, An, cs, gs = exchange(c)
            return c - max(min(cs - 1.6 * An / gs, 0.002), lo)

        # ci where the stomata carry the assimilation: a root of the residual
        # on [lo, hi], found by bisection to 1e-15 (independently of the
        # plug-in's Newton steps)
        a, b = lo, hi
        if residual(a) >= 0 or hi <= lo:
            c = a
        elif residual(b) <= 0:
            c = b
        else:
            while b - a > 1e-15:
                m = (a + b) / 2
                if m <= a or m >= b:
                    break
                if residual(m) < 0:
                    a = m
                else:
                    b = m
            c = (a + b) / 2
        Ag, An, self.cs, gs = exchange(c)
        p['gs_u'] = gs
        self.ci = c
        # 6
        hg = min(1.0, (1 - math.exp(-(p['theta_g'] / self.phi) ** 2)) / (1 - math.exp(-1)))
        T0 = [self.t_u, self.t_s, self.t_g]
        q0 = [self.qsat(self.t_u), self.qsat(self.t_s), hg * self.qsat(self.t_g)]
        slope = [self.dqsat(self.t_u), self.dqsat(self.t_s), hg * self.dqsat(self.t_g)]
        rst = rho / (0.029 * gs) + 1 / (lai * gvu) if lai > 0 else math.inf
        Iu = (1 - math.exp(-0.5 * lai)) * P
        Is = (1 - math.exp(-0.5 * sai)) * (P - Iu)
        Pg = P - Iu - Is
        self.w_u += Iu * dt
        self.w_s += Is * dt
        fu = min(0.8, self.w_u / (0.1 * lai)) if lai > 0 else 0.0
        fs = min(0.8, self.w_s / self.wcap_s) if self.wcap_s > 0 else 0.0
        # 7, 8: unknowns dTu, dTs, dTg, Tc, qc
        def kept(w, cap):
            """the store after the step's drip, without evaporation"""
            d = (w - cap) / dt if w > cap else w / max(p['t_drip'], dt)
            w -= d * dt
            return 0.0 if w < 0.1 * cap else w
        Cb = [kept(self.w_u, 0.1 * lai) * CW + p['cp_u'], kept(self.w_s, self.wcap_s) * CW + p['cp_s'], self.cap_g]
        kb = [rcp * 2 * lai * ghu, rcp * 2 * sai * ghs, rcp * gg]
        layers = 1 / (p['thick_g'] / (2 * self.lambda_g) + p['thick_d'] / (2 * self.lambda_d))
        kgd = layers * self.cap_d / (self.cap_d + layers * dt)  # implicit in the deep layer too
        d4 = [4 * SIGMA * T ** 3 for T in T0]
        dL = [[-2 * eu * d4[0], es * eu * d4[1], (1 - es) * eu * d4[2]],
              [eu * es * d4[0], -2 * es * d4[1], es * d4[2]],
              [(1 - es) * eu * d4[0], es * d4[1], -d4[2]]]
        Lb = [Lu, Ls, Lg]
        Sb = [Su, Ss, Sg]
        qa = self.q_air

        def one_pass(qref, ga):
            def wet(body, f, gv, area, w, cap):
                G = (f if qref <= q0[body] else 1.0) * gv * area * rho
                return [body, G, min(0.0, (w - cap) / dt), 0.98 * w / dt, None]
            fluxes = [wet(0, fu, gvu, lai, self.w_u, 0.1 * lai),
                      [0, max(0.0, self.beta_d) * rho * (1 - fu) / rst if lai > 0 else 0.0, 0.0,
                       max(0.0, self.w_d - self.wwilt_d) / dt, None],
                      wet(1, fs, gvs, sai, self.w_s, self.wcap_s),
                      [2, rho * gg * self.beta_g, -math.inf, math.inf, None]]
            if q0[0] <= qref:
                fluxes[1][4] = 0.0
            for _ in range(5):
                A = np.zeros((5, 5))
                b = np.zeros(5)
                for i in range(3):
                    for j in range(3):
                        A[i, j] = -dL[i][j]
                    A[i, i] += Cb[i] / dt + kb[i]
                    A[i, 3] = -kb[i]
                    b[i] = Sb[i] + Lb[i] - kb[i] * T0[i]
                    A[3, i] = kb[i]
                A[2, 2] += kgd
                b[2] -= kgd * (self.t_g - self.t_d)
                A[3, 3] = -(sum(kb) + rcp * ga)
                b[3] = -(sum(k * T for k, T in zip(kb, T0)) + rcp * ga * self.t_air)
                A[4, 4] = -rho * ga
                b[4] = -rho * ga * qa
                for body, G, lo, hi, fixed in fluxes:
                    if fixed is not None:
                        b[body] -= LV * fixed
                        b[4] -= fixed
                        continue
                    A[body, body] += LV * G * slope[body]
                    A[body, 4] -= LV * G
                    b[body] -= LV * G * q0[body]
                    A[4, body] += G * slope[body]
                    A[4, 4] -= G
                    b[4] -= G * q0[body]
                xs = np.linalg.solve(A, b)

                def value(f):
                    return f[4] if f[4] is not None else f[1] * (q0[f[0]] + slope[f[0]] * xs[f[0]] - xs[4])
                changed = False
                for f in fluxes:
                    if f[4] is not None:
                        continue
                    v = value(f)
                    if v < f[2] or v > f[3]:
                        f[4] = f[2] if v < f[2] else f[3]
                        changed = True
                if not changed:
                    break
            return xs, [value(f) for f in fluxes]

        Tg0 = self.t_g
        x1, _ = one_pass(self.q_c, ga)
        qc1 = min(x1[4], self.qsat(x1[3]))
        _, ga = above(max(rcp * ga * (x1[3] - self.t_air), p['shf_total']), x1[3] - self.t_air)
        xs, (Eu2, Tr2, Es2, Eg) = one_pass(qc1, ga)
        self.q_c = xs[4]
        self.t_c = xs[3]
        self.t_u += xs[0]
        self.t_s += xs[1]
        self.t_g += xs[2]
        Lnet = Lnet + sum(sum(dL[i][j] * xs[j] for j in range(3)) for i in range(3))
        Rn = Sc + Sg + Lnet
        qsc = self.qsat(self.t_c)
        self.rh_c = max(0.3, self.q_c / qsc)
        if self.q_c > qsc:
            self.q_c = qsc
            self.rh_c = 1.0
        # 9
        p['shf_ground'] = (self.t_g - self.t_c) * gg * rcp
        p['shf_total'] = ((self.t_u - self.t_c) * 2 * ghu * rcp * lai
                          + (self.t_s - self.t_c) * 2 * ghs * rcp * sai + p['shf_ground'])
        LE = LV * (Eg + Eu2 + Tr2 + Es2)

        def drip(w, E, cap):
            w -= E * dt
            d = (w - cap) / dt if w > cap else w / max(p['t_drip'], dt)
            w -= d * dt
            if w < 0.1 * cap:
                d += w / dt
                w = 0.0
            return w, d
        self.w_u, Du = drip(self.w_u, Eu2, 0.1 * lai)
        self.w_s, Ds = drip(self.w_s, Es2, self.wcap_s)
        # 10
        b = p['coef_b']
        p['theta_g'] = self.w_g / (1000 * p['thick_g'])
        p['theta_d'] = self.w_d / (1000 * p['thick_d'])
        sg = p['theta_g'] / self.phi
        sd = p['theta_d'] / self.phi
        Kg = 0.0032 * sg ** (2 * b + 3)
        Kd = 0.0032 * sd ** (2 * b + 3)
        psg = p['psie'] * sg ** (-b)
        psd = p['psie'] * sd ** (-b)
        Q = (1000 * (p['thick_d'] + p['thick_g']) + 2 * (psd - psg)) / (1000 * p['thick_g'] / Kg + 1000 * p['thick_d'] / Kd)
        Fi = 0.0032 * (self.psi_grad * sg + 1 - self.psi_grad)
        Pin = Du + Pg + Ds
        W = self.w_g + (min(Fi, Pin) - Eg) * dt
        Q = min(Q, max(0.0, W - self.wwilt_g) / dt)
        Q = max(Q, -max(0.0, self.w_d - Tr2 * dt - self.wwilt_d) / dt)
        W -= Q * dt
        if W > self.wsat_g:
            ex = W - self.wsat_g
            if self.w_d < self.wsat_d:
                if self.wsat_d - self.w_d >= ex:
                    self.w_d += ex
                else:
                    self.w_d = self.wsat_d
            W = self.wsat_g
        a = 0.0
        if W < self.wwilt_g:
            a = max(W - self.wwilt_g, -max(0.0, self.w_d + (Q - Tr2) * dt))
            W -= a
        Z = self.w_d + (a / dt + Q - Tr2) * dt
        Z -= min(self.drain, max(0.0, (Z - self.wwilt_d) / dt)) * dt
        if Z > self.wsat_d:
            ex = Z - self.wsat_d
            if self.wsat_g - W < ex:
                W = self.wsat_g
            else:
                W += ex
            Z = self.wsat_d
        self.w_g = W
        self.w_d = Z
        self.drain = Kd
        self.left = (p['theta_g'], p['theta_d'], p['thick_g'], p['thick_d'])
        self.beta_g = min(1.0, (W - self.wwilt_g) / (self.wfc_g - self.wwilt_g))
        self.beta_d = min(1.0, (Z - self.wwilt_d) / (self.wfc_d - self.wwilt_d))
        self.air_d = p['porosity'] - p['theta_d']
        self.air_g = p['porosity'] - p['theta_g']
        self.soil_heat_props()
        # 11
        td_old = self.t_d
        self.t_d = self.t_d + (self.t_g - self.t_d) * kgd * dt / self.cap_d
        G = (td_old - self.t_d) * self.cap_d / dt + (Tg0 - self.t_g) * Cb[2] / dt
        # 12
        fr = math.exp((0.0034702942809550245 - 2 / (self.t_g + self.t_d)) * 3500)
        fst = math.exp((0.00347 - 1 / self.t_s) * 3500)
        mol = 83.33333333333333
        NPP = (An - fst * p['c_s'] * mol * 9.512937595129376e-10 * p['lambda_']
               - p['c_f'] * mol * 9.512937595129376e-8 * fr
               - p['c_r'] * mol * 9.512937595129376e-10 * fr * p['lambda_'])
        NPP = (NPP * (1 - p['fr_loss']) if NPP > 0 else NPP) * 0.012
        q10g = 2 ** ((self.t_g - 273.16 - 10) / 10)
        q10d = 2 ** ((self.t_d - 273.16 - 10) / 10)
        mg = max(min(0.75 * self.w_g / self.wsat_g + 0.25, 1.0), 0.0)
        md = max(min(0.75 * self.w_d / self.wsat_d + 0.25, 1.0), 0.0)
        # living pools: a loss a pool cannot cover is taken from the others in
        # proportion to their carbon; what none can cover is not respired
        names = ['c_u', 'c_s', 'c_f', 'c_r']
        uncovered = 0.0
        for n, a, tau in zip(names, ['afr_u', 'afr_s', 'afr_f', 'afr_r'], ['tau_u', 'tau_s', 'tau_f', 'tau_r']):
            p[n] += (p[a] * NPP - p[n] / p[tau]) * dt
            if p[n] < 0:
                uncovered -= p[n]
                p[n] = 0.0
        if uncovered > 0:
            left = sum(p[n] for n in names)
            if left > uncovered:
                for n in names:
                    p[n] *= 1 - uncovered / left
            else:
                for n in names:
                    p[n] = 0.0
                NPP += (uncovered - left) / dt
        self.lai = p['sla'] * p['c_u']
        ku = mg * q10g * p['resp_u']
        ks = mg * q10g * p['resp_s']
        kf = (md + mg) * (q10d + q10g) * 0.25 * p['resp_f']
        kr = (md + mg) * (q10d + q10g) * 0.25 * p['resp_r']
        p['c_lu'] = (p['c_lu'] + p['c_u'] / p['tau_u'] * dt) / (1 + ku * dt)
        p['c_ls'] = (p['c_ls'] + p['c_s'] / p['tau_s'] * dt) / (1 + ks * dt)
        p['c_lf'] = (p['c_lf'] + p['c_f'] / p['tau_f'] * dt) / (1 + kf * dt)
        p['c_lr'] = (p['c_lr'] + p['c_r'] / p['tau_r'] * dt) / (1 + kr * dt)
        # 13
        NEE = (ku * p['c_lu'] + ks * p['c_ls'] + kf * p['c_lf'] + kr * p['c_lr'] - NPP) * dt * 10000
        return [self.year, self.doy, self.hour, Rn, PAR * 10 / 2.35, G, p['shf_total'], LE,
                NEE, NPP * dt * 10000, Ag * 12 * dt, p['fr_par'] * share_u * PAR * dt / 1e6, self.lai]

    def record(self, rec):
        """One record of a pass: its output row, or None during spin-up."""
        self.load(rec)
        if self.t_u <= 0:
            self.first_record()
        row = self.step()
        return row if self.p['spinup'] <= 0 else None

    def run(self, records):
        """A whole run: set-up, spin-up passes over the first year of records
        while spin-up years remain, then one pass over all records."""
        p = self.p
        self.setup()
        year_length = int(3600 / p['dt'] * 8760)
        if len(records) >= year_length and p['spinup'] > 0:
            while True:
                for rec in records[:year_length]:
                    self.record(rec)
                p['spinup'] = p['spinup'] - 1
                if not p['spinup'] > 0:
                    break
        rows = [self.record(rec) for rec in records]
        return [row for row in rows if row is not None]

    def run_output_pass(self, records):
        """One pass without spin-up: the rows the output file would hold."""
        self.setup()
        rows = []
        for rec in records:
            self.load(rec)
            if self.t_u <= 0:
                self.first_record()
            rows.append(self.step())
        return rows
