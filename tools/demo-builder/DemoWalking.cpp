/*
 * Gives the harbour its walkable floor, an area that counts visits, a stack of crates to walk
 * round and a second character. AddDemoWalking builds these in the game, while
 * DrawDemoWalkingPictures makes the matching images; the two meet only through the picture names.
 * The quay and crate rectangles are shared by the walk border, the crates' sprite, outline and
 * paint order, and the crate picture's size, so moving or resizing them carries through. The way
 * points, the jetty and the fisher's places are fixed numbers and have to be moved by hand.
 */
#include "DemoWalking.h"

#include "DemoHarbour.h"

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "runtime/ActionInterpreter.h"

namespace {

// Separates the polygons of one border.
const TPoint kDivider(-10000, -10000);
// The quay: the sand from the water's edge (row 336 of the harbour) down to the window's
// bottom. The crates stand on it with room behind them.
const TRect kQuay(20, 336, 1240, 136);
// Covers the two lower crates only, x 760 to 899 and y 352 to 399; the upper crate rises 30 rows
// above it. Those 30 rows are not cut from the floor, which leaves the strip behind the crates
// walkable.
const TRect kCrates(760, 352, 140, 48);
constexpr int kExecutionOnEnterArea = 29;

// Adds a one-way connection; a two-way path needs a second call with the points swapped. Setting
// the list replaces it, so the existing connections are read first and written back with the new
// one at the end. Duplicates are not filtered.
void Link(TQuistralenObject& from, const TQuistralenObject& to)
{
    TQuistralenObjectList links;
    from.GetLinks(kFieldPointConnections, 0, links);
    links.Add(to);
    from.SetLinkList(kFieldPointConnections, links, false);
}

// The floor from the quay's edge to the front, with the crates cut out.
void AddWaySystem(TQuistralenGame& game, const TQuistralenObject& harbour)
{
    TQuistralenObject ways = DemoMake(game, eTableWaySystems, harbour, kFieldSceneWaySystems, "Shore");
    // The copy is there because harbour is const; it refers to the same scene, so the link
    // outlives it.
    TQuistralenObject(harbour).SetLink(kFieldSceneActiveWaySystem, ways, false);
    std::vector<TPoint> border = DemoBox(kQuay);
    // The divider has to stand between the two boxes, or their corners would run on as one
    // polygon.
    border.push_back(kDivider);
    for (const TPoint& point : DemoBox(kCrates))
        border.push_back(point);
    ways.SetPointList(kFieldWaySystemWalkBorder, border, eChangeIfDifferent);

    struct TWayPoint {
        TPoint position;
        int scale;
    };
    // Front row at full size, back row on the sand along the water's edge at 60.
    const int back = kQuay.y + 8;
    // The order matters, as the connections below use these positions as indexes: 0 to 4 are the
    // front row from left to right, 5 to 7 the back row. The columns at x 740 and 920 pass just
    // outside the crates, and the back row at y 344 runs midway between the quay's edge at 336 and
    // the crates' top at 352.
    const TWayPoint wayPoints[] = {{{100, 450}, 100}, {{400, 450}, 100}, {{740, 450}, 100}, {{920, 450}, 100},
        {{1100, 450}, 100}, {{740, back}, 60}, {{830, back}, 60}, {{920, back}, 60}};
    std::vector<TQuistralenObject> points;
    for (const TWayPoint& wayPoint : wayPoints) {
        TQuistralenObject point = DemoMake(game, eTablePoints, ways, kFieldWaySystemPoints, "Point");
        point.SetPoint(kFieldPointPosition, wayPoint.position, eChangeIfDifferent);
        point.SetInt(kFieldPointScale, wayPoint.scale, eChangeIfDifferent);
        points.push_back(point);
    }
    // Pair {2, 5} is the only way up to the back row. With the one-way link added after the loop,
    // a walk from point 3 to point 7 goes 3, 2, 5, 6, 7, while the return is 7, 3 directly.
    const std::pair<int, int> both[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {2, 5}, {5, 6}, {6, 7}};
    for (const auto& [a, b] : both) {
        Link(points[a], points[b]);
        Link(points[b], points[a]);
    }
    // Down the right of the crates only: the way up is too steep.
    Link(points[7], points[3]);
}

// The jetty counts the characters who step onto it.
void AddJetty(TQuistralenGame& game, const TQuistralenObject& harbour)
{
    TQuistralenObject visits = DemoMake(game, eTableValues, harbour, kFieldSceneValues, "Jetty visits");
    visits.SetInt(kFieldValueValue, 0, eChangeIfDifferent);
    TQuistralenObject area = DemoMake(game, eTableActionAreas, harbour, kFieldSceneActionAreas, "Jetty");
    // The box fills the quay's front right corner: both end at x 1260 and y 472. Way point 4 at
    // (1100, 450) lies inside and point 3 at (920, 450) outside, so walking from 3 to 4 enters it.
    area.SetPointList(kFieldActionAreaPolygon, DemoBox(TRect(1000, 400, 260, 72)), eChangeIfDifferent);
    TQuistralenObject areaAction = DemoMake(game, eTableAreaActions, area, kFieldActionAreaAreaActions, "Count");
    TQuistralenObject action = DemoMake(game, eTableActions, areaAction, kFieldAreaActionAction, "Step onto the jetty");
    action.SetInt(kFieldActionExecutionType, kExecutionOnEnterArea, eChangeIfDifferent);
    areaAction.SetLink(kFieldAreaActionAction, action, false);
    TQuistralenObject part = DemoMake(game, eTableActionParts, action, kFieldActionParts, "Set value");
    part.SetInt(kFieldActionPartCode, eActionPartSetValue, eChangeIfDifferent);
    part.SetInt(kFieldActionPartValue1, 1, eChangeIfDifferent); // add
    // The amount added: the count goes from 0 to 1 on the first entry and to 2 on the next.
    part.SetInt(kFieldActionPartValue2, 1, eChangeIfDifferent);
    part.SetLink(kFieldActionPartTarget, visits, false);
}

// Replaces an outfit list by one animation of the given frames.
void SetOnly(TQuistralenGame& game, TQuistralenObject& outfit, int field, const std::string& name, int direction,
    const std::vector<TFileName>& frames, int pause)
{
    TQuistralenObject animation = DemoMake(game, eTableAnimations, outfit, field, name);
    TSpriteList sprites;
    for (const TFileName& frame : frames)
        sprites.push_back(DemoSprite(frame, TPoint(0, 0)));
    animation.SetSpriteList(kFieldAnimationFrames, sprites, eChangeIfDifferent);
    // Measured in the 40 by 90 picture: the middle column and the bottom row, where the boots end.
    // All frames share that size and a zero offset, so the feet stay put as frames change. A
    // picture of another size needs its own centre.
    animation.SetPoint(kFieldAnimationCentre, TPoint(20, 89), eChangeIfDifferent); // the feet
    animation.SetInt(kFieldAnimationDirection, direction, eChangeIfDifferent);
    animation.SetInt(kFieldAnimationPause, pause, eChangeIfDifferent);
    animation.SetInt(kFieldAnimationLoops, 2, eChangeIfDifferent);
    TQuistralenObjectList only;
    only.Add(animation);
    outfit.SetLinkList(field, only, false);
}

void AddFisher(TQuistralenGame& game, const TQuistralenObject& harbour, const TDemoPicturePath& pathOf)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject start = DemoMake(game, eTableObjects, harbour, kFieldSceneObjects, "Fisher's place");
    // This object only marks a place, so it loses its picture and keeps just the point and
    // direction for the fisher's start.
    start.GetLink(kFieldObjectPicture).Remove();
    start.SetPoint(kFieldObjectWalkTo, TPoint(320, 404), eChangeIfDifferent);
    start.SetInt(kFieldObjectDirection, 180, eChangeIfDifferent);

    TQuistralenObject fisher = DemoMake(game, eTableCharacters, root, kFieldGameCharacters, "Fisher");
    DemoSetText(fisher.GetLink(kFieldCharacterNameText), "Fisher");
    fisher.SetLink(kFieldCharacterStartObject, start, false);
    // He stays at his place by the water, left of the chest and out of its way; he is
    // talked to from his right side.
    fisher.SetPoint(kFieldCharacterApproachPoint, TPoint(360, 404), eChangeIfDifferent);
    TQuistralenObject outfit = fisher.GetLink(kFieldCharacterCurrentOutfit);
    outfit.SetName("Oilskins");
    outfit.SetInt(kFieldOutfitWalkSpeed, 150, eChangeIfDifferent);
    SetOnly(game, outfit, kFieldOutfitStandAnimations, "Standing", 270, {pathOf("fisher_stand.png")}, 500);
    // Walking and talking use the same two frames and differ in their pause; there are no separate
    // pictures of steps.
    SetOnly(game, outfit, kFieldOutfitWalkAnimations, "Walking", 270,
        {pathOf("fisher_stand.png"), pathOf("fisher_talk.png")}, 200);
    SetOnly(game, outfit, kFieldOutfitTalkAnimations, "Talking", 270,
        {pathOf("fisher_stand.png"), pathOf("fisher_talk.png")}, 150);
    SetOnly(game, outfit, kFieldOutfitRandomAnimations, "Pipe", -1,
        {pathOf("fisher_pipe_1.png"), pathOf("fisher_pipe_2.png")}, 400);
}

// Later shapes cover earlier ones, so the hat goes on after the head and the boots after the legs.
// The boots fill rows 85 to 89, down to the row the animations use as the feet. A smoke of 0
// leaves out the pipe as well; 1 puts the puff's centre at row 8 and 2 at row 4, so alternating
// the two makes it rise.
TDemoPicture DrawFisher(bool mouthOpen, int smoke)
{
    TDemoPicture picture(40, 90);
    picture.FillEllipse(20, 12, 10, 11, 0xe0ac69);
    picture.FillRect(8, 0, 24, 6, 0xf2c14e); // sou'wester
    picture.Set(16, 12, 0x000000);
    picture.Set(24, 12, 0x000000);
    picture.FillRect(16, 17, 8, mouthOpen ? 3 : 1, 0x5a1e1e);
    picture.FillRect(6, 24, 28, 40, 0xf2c14e);
    picture.FillRect(11, 64, 8, 22, 0x2d3142);
    picture.FillRect(21, 64, 8, 22, 0x2d3142);
    picture.FillRect(9, 85, 10, 5, 0x1c1c1c);
    picture.FillRect(21, 85, 10, 5, 0x1c1c1c);
    if (smoke > 0) {
        picture.FillRect(26, 18, 8, 2, 0x6b4226); // the pipe
        picture.FillEllipse(34, 12 - smoke * 4, 3, 3, 0xdddddd);
    }
    return picture;
}

} // namespace

// These names have to match the ones asked of pathOf above and the ones paired with the drawn
// pictures below.
std::vector<std::string> DemoWalkingPictureNames()
{
    return {"crates.png", "fisher_stand.png", "fisher_talk.png", "fisher_pipe_1.png", "fisher_pipe_2.png"};
}

void AddDemoWalking(TQuistralenGame& game, const TQuistralenObject& harbour, const TDemoPicturePath& pathOf)
{
    AddWaySystem(game, harbour);
    AddJetty(game, harbour);
    // Drawn over characters behind them: sorted by their front edge.
    TQuistralenObject crates = DemoMake(game, eTableObjects, harbour, kFieldSceneObjects, "Crates");
    crates.GetLink(kFieldObjectPicture)
        .SetSprite(kFieldSpritePicture, DemoSprite(pathOf("crates.png"), {kCrates.x, kCrates.y - 30}), eChangeIfDifferent);
    // Two crates below, one on top: the floor beside the top one stays clickable.
    const int right = kCrates.x + kCrates.width - 1, bottom = kCrates.y + kCrates.height - 1;
    // Traces the stack's outline from the upper crate's top left corner. With the crates at (760,
    // 352), the upper one spans x 790 to 859 from y 322, and the lower pair x 760 to 899 down to y
    // 399. The 30 and 99 follow the upper crate's place in the picture, so change them along with
    // the drawing.
    crates.SetPointList(kFieldObjectPolygon,
        {{kCrates.x + 30, kCrates.y - 30}, {kCrates.x + 99, kCrates.y - 30}, {kCrates.x + 99, kCrates.y},
            {right, kCrates.y}, {right, bottom}, {kCrates.x, bottom}, {kCrates.x, kCrates.y},
            {kCrates.x + 30, kCrates.y}},
        eChangeIfDifferent);
    crates.SetPoint(kFieldObjectWalkTo, TPoint(kCrates.x + kCrates.width / 2, 440), eChangeIfDifferent);
    // The front edge gives 400: a character on the back row at y 344 is behind it and one on the
    // front row at y 450 is before it.
    crates.SetInt(kFieldObjectPaintOrder, kCrates.y + kCrates.height, eChangeIfDifferent);
    AddFisher(game, harbour, pathOf);
}

std::vector<std::pair<std::string, TDemoPicture>> DrawDemoWalkingPictures()
{
    std::vector<std::pair<std::string, TDemoPicture>> pictures;
    TDemoPicture crates(kCrates.width, kCrates.height + 30);
    // Two lower crates side by side, 70 wide each, and one above set in by 30; the extra 30 rows
    // of picture height hold the upper one. The widths are fixed and add up to the 140 of the
    // crate rectangle. Each box is filled dark, then again 4 pixels further in with a lighter
    // colour, which leaves a frame.
    for (const TRect& box : {TRect(0, 30, 70, kCrates.height), TRect(70, 30, 70, kCrates.height), TRect(30, 0, 70, 30)}) {
        crates.FillRect(box.x, box.y, box.width, box.height, 0x7f5539);
        crates.FillRect(box.x + 4, box.y + 4, box.width - 8, box.height - 8, 0x9c6644);
    }
    pictures.emplace_back("crates.png", crates);
    pictures.emplace_back("fisher_stand.png", DrawFisher(false, 0));
    pictures.emplace_back("fisher_talk.png", DrawFisher(true, 0));
    pictures.emplace_back("fisher_pipe_1.png", DrawFisher(false, 1));
    pictures.emplace_back("fisher_pipe_2.png", DrawFisher(false, 2));
    return pictures;
}
