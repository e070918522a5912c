// The Earth as a sphere of a given radius (pixels) with optional parts: a
// plain or textured surface, GSHHS shorelines, a longitude/latitude grid,
// great circles, objects placed by longitude, latitude and height, and its
// own light, which can stand for the sun. Globe coordinates: the centre at
// the origin, z to the north pole, x to longitude 0 on the equator, y to
// 90 degrees east.
#pragma once

#include "luDrawables.h"
#include "luLight.h"

class luColorBar;

class luGlobe : public luTransform {
public:
    luGlobe();
    ~luGlobe() override;
    void draw(luDrawState* state) override;

    void addObject(luObject* object);
    // The object stands on the sphere at (lon, lat), `height` above it, its
    // x axis pointing outwards.
    void addObjectAt(luObject* object, double lon, double lat, double height);
    void clear();
    // A plain sphere; level <= 0 picks about one triangle per 12.5 square
    // pixels (at most level 8).
    luPolygon* surface(double radius, int64_t level);
    // A sphere of longitude/latitude quads textured with an image file
    // (raises when it can not be read) or with a grid of values through a
    // colour bar (rows from the south, columns from `from180` ? -180 : 0).
    luPolygon* textureFromImage(double radius, const char* path, bool from180);
    luPolygon* textureFromData(double radius, const double* values, int32_t rows, int32_t columns, bool from180,
                               const luColorBar& bar);
    luNode* grid(int64_t step, float width);
    luNode* gshhs(const char* path, float width, bool smooth);
    // A great circle between the two points, or null when one is out of range.
    luLine* line(double lon1, double lat1, double lon2, double lat2);
    // Turns the globe so that (lon, lat) faces +z.
    void focus(double lon, double lat);
    // Moves the eye point to the origin and turns the direction towards the
    // target to +z.
    void lookAt(double targetLon, double targetLat, double targetHeight, double eyeLon, double eyeLat,
                double eyeHeight);
    // The light at the sun's direction on a day of the year (1 = 1 January)
    // at a time of day (UTC).
    void sun(int64_t day, int64_t hour, int64_t minute, int64_t second);
    void lightAt(double lon, double lat);

    // Members are held like the plot's axes: the script may keep them past
    // the globe.
    luRCP<luLight> light;
    luRCP<luNode> objects, coastlines, gridLines;
    luRCP<luPolygon> sphere;
    double radius = 0;

private:
    luPolygon* lonLatSphere(double radius, bool from180);
    void scaleTexCoords(const luTexture& texture);
};

// The sun's declination (degrees) on `day` of the year at `hour` (UTC):
// the Fourier series of Spencer (1971).
double luSunDeclination(int64_t day, int64_t hour);
// The quads of a longitude/latitude sphere, with unit normals and texture
// coordinates that run over the whole texture.
void luBuildLonLatSphere(luPolygon* polygon, double radius, double step, bool from180);
// A line strip along the great circle between two points at radius r,
// one point per 2 degrees of arc.
void luBuildGreatCircle(luLine* line, double r, double lon1, double lat1, double lon2, double lat2);
