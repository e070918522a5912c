// Splits the renderer's time for the benchmark scene into context set-up,
// drawing, read-back and PNG encoding (medians of several runs).
#include <GL/gl.h>
#include <gd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "luArrayMath.h"
#include "luDrawables.h"
#include "luLight.h"
#include "luRender.h"

namespace {
using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void buildScene(luRender& renderer) {
    const int n = 60;
    const float size = 400;
    auto* scene = new luNode();
    luScene::add(&renderer.scene, scene);
    scene->setRotateZ(30);
    scene->setRotateX(-55);
    auto* sun = new luLight();
    sun->position[2] = 2;
    luNode::add(scene, sun);
    auto* surface = new luPolygon();
    luLight::add(sun, surface);
    surface->primitive = GL_QUADS;
    surface->vertices = new luVertex();
    // 59 x 59 cells give 3,481 quads, each with four vertices of its own, 13,924 in all.
    for (int j = 0; j < n - 1; ++j)
        for (int i = 0; i < n - 1; ++i) {
            // The corners go round the cell, as GL_QUADS expects; row by row, the quad would cross
            // itself.
            const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            for (auto& c : corners) {
                // n / 2 is the integer 30, so x and y run from -3.75 to 3.625 and the peak of 90
                // falls on grid point (30, 30).
                double x = (c[0] - n / 2) / 8.0, y = (c[1] - n / 2) / 8.0;
                surface->vertices->add(float((c[0] / (n - 1.0) - 0.5) * size), float((c[1] / (n - 1.0) - 0.5) * size),
                                       float(90 * std::exp(-(x * x + y * y) / 4) * std::cos(x)));
            }
        }
    surface->normals = new luVertex();
    // Must follow the loop, since it works from the finished vertices, four to a face.
    luComputeNormals(*surface->vertices, 4, surface->normals->values);
}

// Takes a copy to sort, so the caller's vector stays in run order.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main() {
    const int runs = 9;
    std::vector<double> context, draw, readBack, encode;
    for (int run = 0; run < runs; ++run) {
        auto t = Clock::now();
        luRender renderer;
        renderer.createContext(800, 600, 16);
        context.push_back(msSince(t));
        // Built between two timings, so its cost counts in neither.
        buildScene(renderer);
        t = Clock::now();
        renderer.makeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderer.scene.draw();
        // OpenGL may only queue the drawing; waiting here makes the time cover its completion.
        glFinish();
        draw.push_back(msSince(t));
        t = Clock::now();
        renderer.grabImage(true); // draws again, then reads back
        // Takes off this run's draw time, so draw must be filled first: a grab of 14 ms after a
        // draw of 10 ms counts as 4 ms.
        readBack.push_back(msSince(t) - draw.back());
        t = Clock::now();
        int bytes = 0;
        void* png = gdImagePngPtr(renderer.image, &bytes);
        encode.push_back(msSince(t));
        // The PNG buffer belongs to gd's allocator; it is released after the encode time is taken.
        gdFree(png);
    }
    // The first run pays for loading Mesa's driver and compiling its shaders.
    std::printf("first in process: context %.1f ms, draw %.1f ms\n", context[0], draw[0]);
    std::printf("steady: context %.1f ms, draw %.1f ms, read-back %.1f ms, PNG encode %.1f ms (medians of %d)\n",
                median(context), median(draw), median(readBack), median(encode), runs);
    return 0;
}
