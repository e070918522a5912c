/*
 * Builds and draws a globe made of a sphere, shorelines, grid lines, placed objects and one light,
 * held as separate members under a single transform. The surface and texture calls set radius, and
 * the other builders compute their vertices or stands from it at the moment they run. A surface
 * therefore comes first, and a later radius leaves shores, lines and objects where they were.
 * Positions go from degrees through luLonLatToXyz to unit vectors, which serve as normals and,
 * once scaled, as vertices.
 */
#include "luGlobe.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "luGeo.h"
#include "luGshhs.h"
#include "luSolids.h"
#include "luText.h"

namespace {
constexpr double radiansPerDegree = 0.01745329251994;
constexpr double degreesPerRadian = 57.29577951308238;
constexpr double twoPi = 6.28318530717958;

// A line with its own vertex and normal arrays, a solid stipple and a width.
luLine* newLine(int32_t primitive, float width, bool smooth) {
    auto* made = new luLine();
    made->setVertices(new luVertex());
    made->normals = new luVertex();
    made->primitive = primitive;
    made->setStyle(0, 1, width);
    made->smooth = smooth;
    return made;
}

// A point at (lon, lat) on the sphere of radius r, its normal the unit vector.
void addOnSphere(luLine* line, double lon, double lat, double r) {
    double n[3];
    luLonLatToXyz(lon, lat, 1, n);
    line->vertices->add(float(n[0] * r), float(n[1] * r), float(n[2] * r));
    line->normals->add(float(n[0]), float(n[1]), float(n[2]));
}

// Unlinks the placed objects' stands and the objects node from `globe` as
// their ancestor.
void detachPlaced(luNode* objects, const luObject* globe) {
    // An object placed by addObjectAt hangs one level deeper, under its stand, while its parent is
    // the globe, so the stands have to be visited one by one as well as the objects node.
    for (auto& wrapper : objects->children)
        if (wrapper->tag == TagNode) luNode::detach(static_cast<luNode*>(wrapper.get()), globe);
    luNode::detach(objects, globe);
}

template <class T>
void adopt(luRCP<T>& member, luObject* parent) {
    member = new T();
    member->parent = parent;
}
} // namespace

luGlobe::luGlobe() {
    tag = TagGlobe;
    adopt(light, this);
    light->enabled = false; // until sun or light places it
    adopt(objects, this);
    adopt(coastlines, this);
    adopt(gridLines, this);
    adopt(sphere, this);
}

luGlobe::~luGlobe() {
    // A script may still hold these members after the globe is gone, so their back pointers must
    // not outlive it. One that has since been given another parent keeps it.
    for (luObject* member : {static_cast<luObject*>(sphere.get()), static_cast<luObject*>(gridLines.get()),
                             static_cast<luObject*>(coastlines.get()), static_cast<luObject*>(objects.get()),
                             static_cast<luObject*>(light.get())})
        if (member->parent == this) member->parent = nullptr;
    detachPlaced(objects.get(), this);
}

void luGlobe::draw(luDrawState* state) {
    // A new globe has radius 0 and so draws nothing until a surface or texture call gives it a
    // size.
    if (!enabled || radius <= 0) return;
    // The light sits in globe coordinates, so the sun turns with the Earth.
    luLightSwitch switched(*light);
    sphere->render(state);
    coastlines->render(state);
    gridLines->render(state);
    objects->render(state);
}

void luGlobe::addObject(luObject* object) {
    luNode::add(objects.get(), object);
    // Written after the add, so that the object ends up with the globe as its parent and not the
    // inner objects node.
    object->parent = this;
}

void luGlobe::addObjectAt(luObject* object, double lon, double lat, double height) {
    auto* stand = new luNode();
    if (object->tag == TagText) {
        // A text lies flat on the sphere to be read: its x axis east, its y
        // axis north and its face outwards, and it is hidden by the globe
        // when it stands on the far side.
        stand->setTranslate(0, 0, float(radius * 1.01 + height));
        // The turns apply in call order. For longitude 0, latitude 0 the text starts on +z, the
        // turn of 90 about x takes it to -y, and the turn of 90 about z to +x, which is that point
        // of the globe.
        stand->setRotateX(float(90 - lat));
        stand->setRotateZ(float(lon + 90));
        static_cast<luText*>(object)->depthTested = true;
    } else {
        stand->setTranslate(float(radius * 1.01 + height), 0, 0);
        // A positive turn about y carries +x towards -z, hence the minus sign: latitude 90 brings
        // the stand to +z, the north pole.
        stand->setRotateY(float(-lat));
        stand->setRotateZ(float(lon));
    }
    luNode::add(stand, object);
    luNode::add(objects.get(), stand);
    object->parent = this;
}

void luGlobe::clear() {
    // Has to run before the clear, while the stands can still be reached through the children.
    detachPlaced(objects.get(), this);
    luNode::clear(objects.get());
}

luPolygon* luGlobe::surface(double r, int64_t level) {
    radius = r;
    // The sphere's area, 4 pi r squared, adds one level for each factor of four. With r = 100 it
    // is 125664, divided by 200 gives 628, whose logarithm to base 4 is about 4.65; plus 2 and cut
    // to a whole number, that is level 6.
    if (level <= 0) level = int64_t(std::log(r * 12.5664 * r / 200) / std::log(4.0) + 2);
    if (level > 8) level = 8;
    luBuildSphere(sphere.get(), r, level);
    // A plain surface: whatever texture an earlier call draped goes.
    sphere->texture.reset();
    sphere->texCoords.reset();
    const float blue[4] = {0, 0, 0.8f, 1};
    // The colour is overwritten on every call, so a script that wants another one sets it on the
    // returned polygon afterwards.
    std::copy(blue, blue + 4, sphere->color);
    return sphere.get();
}

void luBuildLonLatSphere(luPolygon* polygon, double r, double step, bool from180) {
    auto* points = new luVertex();
    auto* normals = new luVertex();
    auto* texCoords = new luTexCoord();
    polygon->setVertices(points);
    polygon->normals = normals;
    polygon->texCoords = texCoords;
    polygon->primitive = GL_QUADS;
    polygon->cullFace = GL_BACK;
    // The offset makes s start at 0 on the first meridian. With from180, longitudes -180, 0 and
    // 180 give s = 0, 0.5 and 1; without it, s = 0 lies at longitude 0.
    const double first = from180 ? -180 : 0, offset = from180 ? 180 : 0;
    auto corner = [&](double lon, double lat) {
        double n[3];
        luLonLatToXyz(lon, lat, 1, n);
        points->add(float(n[0] * r), float(n[1] * r), float(n[2] * r));
        normals->add(float(n[0]), float(n[1]), float(n[2]));
        texCoords->add(float((lon + offset) / 360), float((lat + 90) / 180));
    };
    // The step must be positive and divide 180 evenly, as 5 and 10 do, or the last band would run
    // past the pole. Quads share no vertices, so the closing column can end at s = 1 where the
    // first begins at s = 0.
    for (double lat = -90; lat < 90; lat += step)
        for (double lon = first; lon < first + 360; lon += step) {
            // West to east, then north, is counter-clockwise seen from outside, which OpenGL takes
            // as the front by default; another order would make the culling remove the visible
            // side.
            corner(lon, lat);
            corner(lon + step, lat);
            corner(lon + step, lat + step);
            corner(lon, lat + step);
        }
}

luPolygon* luGlobe::lonLatSphere(double r, bool from180) {
    radius = r;
    luBuildLonLatSphere(sphere.get(), r, r > 100 ? 5 : 10, from180);
    return sphere.get();
}

// An image or grid smaller than its power-of-two texture fills only part of
// it; the coordinates shrink to that part.
void luGlobe::scaleTexCoords(const luTexture& texture) {
    if (texture.sExtent >= 1 && texture.tExtent >= 1) return;
    // The values are multiplied in place, so this may run only once on each freshly built sphere.
    // With sExtent 0.75, the eastern edge moves from s = 1 to 0.75.
    auto& st = sphere->texCoords->values;
    for (size_t i = 0; i + 1 < st.size(); i += 2) {
        st[i] = float(st[i] * texture.sExtent);
        st[i + 1] = float(st[i + 1] * texture.tExtent);
    }
}

luPolygon* luGlobe::textureFromImage(double r, const char* path, bool from180) {
    luRCP<luTexture> texture(new luTexture());
    if (!texture->loadImage(path, -1, -1, -1)) luRaiseError("Failed to load image for texture");
    // Comes after the load, so an image that can not be read raises while the old surface and
    // radius are still in place.
    lonLatSphere(r, from180);
    sphere->setTexture(texture.get());
    scaleTexCoords(*texture);
    return sphere.get();
}

luPolygon* luGlobe::textureFromData(double r, const double* values, int32_t rows, int32_t columns, bool from180,
                                    const luColorBar& bar) {
    luRCP<luTexture> texture(new luTexture());
    texture->setData(values, rows, columns, bar);
    lonLatSphere(r, from180);
    sphere->setTexture(texture.get());
    scaleTexCoords(*texture);
    return sphere.get();
}

luNode* luGlobe::grid(int64_t step, float width) {
    if (radius <= 0 || step <= 0 || width <= 0) return gridLines.get();
    // A new grid replaces the previous one, whereas gshhs adds its shores to those already there.
    // Arguments refused above leave the old grid standing.
    luNode::detach(gridLines.get(), gridLines.get());
    luNode::clear(gridLines.get());
    const double r = radius * 1.001;
    // The outermost parallels drawn, which bound the meridians: a step of 30 gives circles from
    // -60 to 60, and the meridians stop there instead of crowding together at the poles.
    int64_t south = 0, north = 0;
    auto circle = [&](int64_t lat) {
        luLine* loop = newLine(GL_LINE_LOOP, width, false);
        for (int lon = 0; lon < 360; ++lon) addOnSphere(loop, lon, double(lat), r);
        luNode::add(gridLines.get(), loop);
        south = std::min(south, lat);
        north = std::max(north, lat);
    };
    for (int64_t lat = 0; lat < 90; lat += step) circle(lat);
    // Starts one step below the equator, which the loop above has already drawn. Both loops
    // exclude 90 degrees, where a circle would shrink to a point.
    for (int64_t lat = -step; lat > -90; lat -= step) circle(lat);
    for (int64_t lon = 0; lon < 360; lon += step) {
        luLine* meridian = newLine(GL_LINE_STRIP, width, false);
        for (int64_t lat = south; lat <= north; ++lat) addOnSphere(meridian, double(lon), double(lat), r);
        luNode::add(gridLines.get(), meridian);
    }
    return gridLines.get();
}

luNode* luGlobe::gshhs(const char* path, float width, bool smooth) {
    const double r = radius * 1.001;
    luReadGshhs(path, [&](const std::vector<luLonLat>& shore) {
        luLine* strip = newLine(GL_LINE_STRIP, width, smooth);
        for (const luLonLat& p : shore) addOnSphere(strip, p.lon, p.lat, r);
        luNode::add(coastlines.get(), strip);
    });
    return coastlines.get();
}

void luBuildGreatCircle(luLine* line, double r, double lon1, double lat1, double lon2, double lat2) {
    line->setVertices(new luVertex());
    line->normals = new luVertex();
    line->primitive = GL_LINE_STRIP;
    double p1[3], p2[3];
    // These calls take degrees, so they must precede the conversion of the same variables to
    // radians below.
    luLonLatToXyz(lon1, lat1, 1, p1);
    luLonLatToXyz(lon2, lat2, 1, p2);
    lon1 *= radiansPerDegree;
    lat1 *= radiansPerDegree;
    lon2 *= radiansPerDegree;
    lat2 *= radiansPerDegree;
    double cosArc = std::cos(lon1 - lon2) * std::cos(lat2) * std::cos(lat1) + std::sin(lat2) * std::sin(lat1);
    // Rounding can push the cosine slightly past 1 for equal points, and acos would then return
    // NaN; the clamp prevents that.
    const double arc = std::acos(std::fmax(-1, std::fmin(1, cosArc))); // radians
    // One point per 2 degrees of arc and both ends, also on a short arc.
    const int64_t count = std::max<int64_t>(2, int64_t(arc * 90 / 3.14159265358979 + 1));
    const double sinArc = std::sin(arc);
    for (int64_t i = 0; i < count; ++i) {
        // With count at least 2 the divisor is never zero, and e runs from 0 to 1 with both ends
        // included. A quarter circle gives 45 + 1 = 46 points.
        double e = double(i) / double(count - 1);
        // Spherical interpolation by the arc angle; the ends nearly equal
        // fall back to the straight line, which the normalisation bends on.
        double a = sinArc > 1e-12 ? std::sin((1 - e) * arc) / sinArc : 1 - e;
        double b = sinArc > 1e-12 ? std::sin(e * arc) / sinArc : e;
        // Halfway along a quarter circle both weights are sin 45 / sin 90 = 0.707, so the sum
        // already has length 1.
        luVec3 n{float(a * p1[0] + b * p2[0]), float(a * p1[1] + b * p2[1]), float(a * p1[2] + b * p2[2])};
        luNormalize(n);
        line->vertices->add(float(n[0] * r), float(n[1] * r), float(n[2] * r));
        line->normals->add(n[0], n[1], n[2]);
    }
}

luLine* luGlobe::line(double lon1, double lat1, double lon2, double lat2) {
    // Written as a negated range test so that NaN, for which every comparison is false, also
    // counts as outside.
    auto outside = [](double lon, double lat) { return !(lon >= -180 && lon <= 360 && lat >= -90 && lat <= 90); };
    if (outside(lon1, lat1) || outside(lon2, lat2)) return nullptr;
    auto* made = new luLine();
    luBuildGreatCircle(made, radius * 1.01, lon1, lat1, lon2, lat2);
    addObject(made);
    return made;
}

void luGlobe::focus(double lon, double lat) {
    // The first turn brings the point's meridian to the -y side, the second tips it up to +z with
    // north upwards. Swapping them would turn about the wrong axes.
    setRotateZ(float(-(lon + 90)));
    setRotateX(float(-(90 - lat)));
}

void luGlobe::lookAt(double targetLon, double targetLat, double targetHeight, double eyeLon, double eyeLat,
                     double eyeHeight) {
    if (radius + eyeHeight <= 0 || radius + targetHeight <= 0) return;
    // The view is built from nothing, so earlier turns must go; a refused call returns before this
    // and keeps them.
    clearOps();
    double eye[3], target[3];
    luLonLatToXyz(eyeLon, eyeLat, radius + eyeHeight, eye);
    luLonLatToXyz(targetLon, targetLat, radius + targetHeight, target);
    // Moving the eye to the origin comes first, because the turns below pivot about the origin.
    setTranslate(float(-eye[0]), float(-eye[1]), float(-eye[2]));
    double lon, lat;
    // The viewing direction is treated as a point on a globe around the eye, so the turns of focus
    // apply to it. If eye and target coincide, this yields longitude 90, latitude 0 and not NaN.
    luXyzToLonLat(target[0] - eye[0], target[1] - eye[1], target[2] - eye[2], lon, lat);
    setRotateZ(float(-(lon + 90)));
    setRotateX(float(-(90 - lat)));
}

double luSunDeclination(int64_t day, int64_t hour) {
    // Zero at noon on day 1, where the series sums to -0.4024 radians, a declination of about
    // -23.06 degrees.
    const double e = twoPi / 365 * (double(day) - 1 + (double(hour) - 12) / 24); // radians of the year
    return (0.006918 - 0.399912 * std::cos(e) + 0.070257 * std::sin(e) - 0.006758 * std::cos(2 * e) +
            0.000907 * std::sin(2 * e) - 0.002697 * std::cos(3 * e) + 0.00148 * std::sin(3 * e)) *
           degreesPerRadian;
}

void luGlobe::sun(int64_t day, int64_t hour, int64_t minute, int64_t second) {
    const double declination = luSunDeclination(day, hour);
    // Noon at Greenwich puts the sun over longitude 0; 15 degrees an hour.
    const double hourAngle = (12 - double(hour) - double(minute) / 60 - double(second) / 3600) * 360 / 24;
    double p[3];
    // The hour angle serves as an east longitude: 18:00 gives (12 - 18) * 15 = -90, so the sun
    // stands over 90 degrees west.
    luLonLatToXyz(hourAngle, declination, 1, p);
    for (int i = 0; i < 3; ++i) light->position[i] = float(p[i]);
    light->enabled = true;
}

void luGlobe::lightAt(double lon, double lat) {
    double p[3];
    // Shares the one light with sun, so the later call wins; here the position lies on the
    // sphere's surface, not at unit distance.
    luLonLatToXyz(lon, lat, radius, p);
    for (int i = 0; i < 3; ++i) light->position[i] = float(p[i]);
    light->enabled = true;
}
