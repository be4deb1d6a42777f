#include "tools/writers/v1_demo.h"

#include <filesystem>

#include "astro/constants.h"
#include "tools/writers/v1_writer.h"

namespace ferrimo::test {

namespace {

V1EyepieceFixture Eyepiece(const std::string& name, double focalLength, double fieldDegrees) {
    V1EyepieceFixture e;
    e.name = name;
    e.focalLength = focalLength;
    e.apparentField = fieldDegrees * kDegToRad;
    return e;
}

V1OpticsFixture Optics(const std::string& name, double aperture, double focalLength,
                       std::vector<V1EyepieceFixture> eyepieces) {
    V1OpticsFixture o;
    o.name = name;
    o.aperture = aperture;
    o.focalLength = focalLength;
    o.focalRatio = focalLength / aperture;
    o.eyepieces = std::move(eyepieces);
    return o;
}

std::vector<V1InstrumentFixture> DemoInstruments() {
    V1InstrumentFixture reflector;
    reflector.name = "Reflector 200mm";
    reflector.systemCount = 2;
    reflector.rings[0] = static_cast<float>(0.5 * kDegToRad);
    reflector.rings[1] = static_cast<float>(2.0 * kDegToRad);
    reflector.rings[2] = static_cast<float>(4.0 * kDegToRad);
    reflector.defaultEyepiece = 0;
    reflector.main = Optics("Newtonian", 200.0, 1200.0,
                            {Eyepiece("PLOSSL 25MM   ", 25.0, 52.0),  // the pool's name, other case and blanks
                             Eyepiece("Generic 20", 20.0, 68.0),      // the pool's values, another name
                             Eyepiece("Zoom 8-24", 12.0, 40.0)});     // nothing like it in the pool
    reflector.finder = Optics("Finder 8x50", 50.0, 200.0, {});
    reflector.finder.magnification = 8.0;

    V1InstrumentFixture refractor;
    refractor.name = "Refractor 80mm";
    refractor.main = Optics("Apochromat", 80.0, 480.0, {Eyepiece("Plossl 10mm", 10.0, 52.0)});
    refractor.main.upDown = 0;

    V1InstrumentFixture binoculars;
    binoculars.name = "Binoculars 10x50";
    binoculars.binoculars = 1;
    binoculars.main = Optics("10x50", 50.0, 0.0, {});
    binoculars.main.focalRatio = 0.0;
    binoculars.main.magnification = 10.0;
    binoculars.main.trueField = 6.5 * kDegToRad;
    return {reflector, refractor, binoculars};
}

std::vector<V1ListFixture> DemoLists() {
    V1ListFixture showpieces;
    showpieces.name = "Autumn Showpieces";
    // Objects of the demo catalogs (data/catalogs), by their record numbers there.
    showpieces.objects = {
        {0.18648f, 0.72028f, 0, 3.4f, 192, 6},   // M 31, a galaxy
        {5.49180f, 0.77030f, 0, 4.0f, 187, 9},   // NGC 7000, a diffuse nebula
        {5.10873f, 0.48757f, 0, 3.1f, 7405, 5},  // Albireo, a star
        {4.37180f, 0.63670f, 0, 5.8f, 127, 11},  // M 13, a globular cluster
    };
    V1ListFixture deleted;
    deleted.name = "Spring Galaxies";
    deleted.deleted = true;
    V1ListFixture mine;
    mine.name = "My Objects";
    mine.objects = {
        {1.20000f, 0.30000f, 1, 9.5f, 1, 12},   // the user star of PID 1
        {2.10000f, -0.20000f, 0, 8.0f, 1, 13},  // the user comet of id 1
        {3.30000f, 0.10000f, 0, 11.0f, 1, 14},  // the user minor planet of id 1
        {5.10873f, 0.48757f, 0, 3.1f, 2, 12},   // the user star of PID 2, named by a catalog number
    };
    return {showpieces, deleted, mine};
}

V1LogEntryFixture DemoLogEntry(const LocationFixture& site, uint32_t next, double julianDay, V1ObjectFixture object,
                               const std::string& instrument, const std::string& description) {
    V1LogEntryFixture e;
    e.nextId = next;
    e.julianDay = julianDay;
    e.site = site;
    e.object = object;
    e.observer = "Ann Observer";
    e.instrument = instrument;
    e.conditions = "Clear, steady, transparency 4 of 5";
    e.description = description;
    return e;
}

}  // namespace

bool WriteDemoV1Folder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;

    std::vector<LocationFixture> sites = {
        SiteFixture("Backyard", 97.74, 30.27, 150.0, 5.0, -6.0),
        SiteFixture("Dark Sky Ranch", 105.53, 32.90, 2225.0, 7.0, -7.0),
        SiteFixture("Club Observatory", 118.06, 34.22, 1740.0, 6.0, -8.0),
        SiteFixture("Mountain Camp", 111.65, 35.20, 2100.0, 6.5, -7.0),
    };
    sites[0].mode = 2;      // daylight saving by the rule
    sites[0].extra[0] = 2;  // CST
    sites[1].extra[1] = 1;  // elevation shown in feet

    V1StarFixture star;
    star.pid = 1;
    star.rightAscension = 409044504;  // 1.2 rad as a fraction of a circle
    star.declination = 102261126;     // 0.3 rad
    star.magnitude = 950;
    star.name = "My Variable";
    // A star the user entered by its catalog number: the import finds it in
    // the catalogs (Albireo) instead of keeping it as the user's own.
    V1StarFixture numbered;
    numbered.pid = 2;
    numbered.rightAscension = 1746075215;  // 5.10873 rad
    numbered.declination = 166642961;      // 0.48757 rad
    numbered.magnitude = 308;
    numbered.name = "SAO 87301";

    V1CometFixture early, late;
    early.id = late.id = 1;
    early.name = late.name = "Demo Comet";
    early.designation = late.designation = "C/2000 D1";
    early.typeLetter = late.typeLetter = 'C';
    early.perihelionTime = 0.0012;
    early.epoch = 0.0010;
    late.perihelionTime = 0.0012;
    late.epoch = 0.0015;
    early.reference = late.reference = "MPEC 00-D1";

    V1MinorPlanetFixture planet;
    planet.id = 1;
    planet.name = "Demo Planet";
    planet.epoch = 0.001;
    planet.source = "MPC";

    const LocationFixture& home = sites[0];
    const V1ObjectFixture vega = {4.87356f, 0.67690f, 0, 0.0f, 6990, 5};
    const V1ObjectFixture albireo = {5.10873f, 0.48757f, 0, 3.1f, 7405, 5};
    const V1ObjectFixture andromeda = {0.18648f, 0.72028f, 0, 3.4f, 192, 6};
    const V1ObjectFixture hercules = {4.37180f, 0.63670f, 0, 5.8f, 127, 11};
    const V1ObjectFixture lostStar = {1.5f, 0.2f, 0, 9.0f, 7, 12};  // no user star of PID 7

    std::vector<V1LogClassFixture> classes(12);
    classes[4] = {2, {{0, 1}}};
    classes[5] = {1, {{0, 1}}};
    classes[6] = {3, {{0, 1}}};

    return WriteV1Charts(folder) && WriteV1Locations(folder, sites) && WriteV1Instruments(folder, DemoInstruments()) &&
           WriteV1ObservingLists(folder, DemoLists()) && WriteV1Stars(folder, {star, numbered}) &&
           WriteV1Comets(folder, {early, late}) && WriteV1MinorPlanets(folder, {planet}) &&
           WriteV1LogClassIndexes(folder, classes) &&
           WriteV1LogEntry(folder, 4, 1,
                           DemoLogEntry(home, 2, 2451790.65, vega, "Reflector 200mm", "Bright and white.")) &&
           WriteV1LogEntry(folder, 4, 2,
                           DemoLogEntry(home, 0xFFFFFFFF, 2451790.68, albireo, "Refractor 80mm",
                                        "Gold and blue pair, split at 40x.")) &&
           WriteV1LogEntry(folder, 5, 1,
                           DemoLogEntry(sites[1], 0xFFFFFFFF, 2451820.75, andromeda, "Binoculars 10x50",
                                        "Core and dust lane visible.")) &&
           // An instrument the 1.x instruments lack, the naked eye, and a
           // user star whose record is gone.
           WriteV1LogEntry(folder, 6, 1,
                           DemoLogEntry(sites[3], 2, 2451800.70, hercules, "Zoom Binoculars 15x70",
                                        "A round glow, brighter to the centre.")) &&
           WriteV1LogEntry(folder, 6, 2,
                           DemoLogEntry(home, 3, 2451821.72, andromeda, "Naked Eye",
                                        "Seen without optics as an elongated smudge.")) &&
           WriteV1LogEntry(folder, 6, 3,
                           DemoLogEntry(home, 0xFFFFFFFF, 2451821.80, lostStar, "Refractor 80mm",
                                        "The variable near its minimum."));
}

}  // namespace ferrimo::test
