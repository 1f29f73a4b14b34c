// The test world: a small product model (classes, link classes, the product and folder trees, a
// document list, users and their rights, glossary terms, lifecycle states), the process's platform
// session opened on it with an empty database in memory, and helpers that make objects and links
// and hand out their COM objects.
//
//   KrTestWorld world;                       // "designer" logged on
//   auto p = world.MakeProduct();            // a product with an assembly, a part and a drawing
//   CComPtr<IKrOtlObject> part = world.Object(p.part);
//
// Classes: Object (Name, IdentityNo, Description; behaviours BaseBehavior Create/Read/Modify/Delete
// and ClipBoardBehavior Cut/Copy/Reference) > Item (Weight) > Product (ProduceNumber), Component >
// Assembly, Part (Material, StandardPart); Object > Document (FileName, Version) > drawing,
// CappDocument, 3DDocument, drawing > Sketch (shown as "Drawing" too); Object > Folder > FolderOfProduct. Link classes as in the sample model:
// TopAssemblyInProd, AssemblyStructure, PartDrawing, ProductDocument, FolderFolder, FolderProduct,
// FolderDocument ("reference" attribute; all but PartDrawing and FolderFolder are reference
// relationships).
// Users: "admin" (every right), "designer" (every right but Delete), "viewer" (may only Read; no
// clipboard on components and products, no Reference of drawings), "guest" (nothing), "drafter"
// (every right but creating drawings), "planner" (no lot input of plain documents).
// Document lists: ListViewDocument (documents and drawings), ListViewPlans (process plans only),
// ListViewAllDocuments (documents, drawings and sketches).
// States: 1 Working, 2 Released, 5 Frozen.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/plm/store/Database.h"
#include "host/plm/store/Model.h"

class KrTestWorld {
public:
    explicit KrTestWorld(std::wstring user = L"designer");
    ~KrTestWorld();
    KrTestWorld(const KrTestWorld&) = delete;
    KrTestWorld& operator=(const KrTestWorld&) = delete;

    // The world's model (built once per process).
    static std::shared_ptr<const kr::store::Model> Model();

    kr::store::Database& Db() const;

    // A stored object of the class with the Name (and IdentityNo, when given) property.
    kr::store::Id Make(std::wstring_view cls, std::wstring_view name, std::wstring_view code = {});
    // A link of the class from a (end A) to b (end B) in the link class's roles.
    kr::store::Id Link(std::wstring_view linkClass, kr::store::Id a, kr::store::Id b,
                       std::vector<kr::store::Property> attributes = {});

    CComPtr<IKrOtlObject> Object(kr::store::Id id) const;
    CComPtr<IKrOtlLink> LinkObject(kr::store::Id id) const;
    CComPtr<IKrOtlObjectSet> ObjectSet(kr::store::Id object, kr::store::Id link = kr::store::kNoId) const;
    // The objects that the parent's links of the class lead to (end B), in link order (a failed read
    // fails the test).
    std::vector<kr::store::Id> Children(kr::store::Id parent, std::wstring_view linkClass) const;

    // Product "P-1 Bike" > (TopAssemblyInProd) assembly "A-1 Frame" > (AssemblyStructure) part
    // "P-101 Bracket" > (PartDrawing) drawing "D-101 Bracket drawing"; the product also holds a
    // document "DOC-1 Manual" (ProductDocument). Every object is Working (state 1).
    struct Product {
        kr::store::Id product, assembly, part, drawing, document;
        kr::store::Id productAssembly, assemblyPart, partDrawing, productDocument;  // the links
    };
    Product MakeProduct();
};
