// A small product model for the fuzz targets that read product data: a product with parts, their
// drawings and documents.
#pragma once

#include <cstdlib>
#include <memory>

#include "host/plm/store/ModelXml.h"

// Parses a fixed XML text into a model on the first call and answers that same model from then on.
// The static pointer owns it until the program ends, so callers share one read-only object and may
// keep the reference between inputs.
inline const kr::store::Model& KrFuzzProductModel() {
    static const std::unique_ptr<kr::store::Model> model = [] {
        // DocumentInfoFuzz looks up Part, drawing and AssemblyStructure by exactly these names,
        // and compares value types with the ones declared here, such as real for Weight.
        auto parsed = kr::store::ParseModelXml(
            "<model><classes>"
            "<class name=\"Object\"><property name=\"Name\"/><property name=\"IdentityNo\"/>"
            "<property name=\"creator\" internal=\"yes\"/></class>"
            "<class name=\"Product\" parent=\"Object\"/>"
            "<class name=\"Part\" parent=\"Object\"><property name=\"Material\"/>"
            "<property name=\"Weight\" type=\"real\"/></class>"
            "<class name=\"Document\" parent=\"Object\"><property name=\"FileName\"/></class>"
            "<class name=\"drawing\" parent=\"Document\"><property name=\"Sheet\"/></class>"
            "</classes><links>"
            "<link name=\"TopAssemblyInProd\"><end side=\"A\" class=\"Product\" "
            "role=\"ProductWithAssemblies\"/>"
            "<end side=\"B\" class=\"Part\" role=\"AssemblyInProduct\"/></link>"
            "<link name=\"AssemblyStructure\"><end side=\"A\" class=\"Part\" "
            "role=\"AssemblyWithComponents\"/>"
            "<end side=\"B\" class=\"Part\" role=\"ComponentInAssembly\"/>"
            "<attribute name=\"AssemblyQuantity\" type=\"integer\"/></link>"
            "<link name=\"PartDrawing\"><end side=\"A\" class=\"Part\" role=\"PartWithDrawings\"/>"
            "<end side=\"B\" class=\"drawing\" role=\"DrawingInPart\"/></link>"
            "<link name=\"ProductDocument\"><end side=\"A\" class=\"Product\" role=\"ProductWithDocuments\"/>"
            "<end side=\"B\" class=\"Document\" role=\"DocumentInProduct\"/></link>"
            "</links></model>",
            "fuzz-model.xml");
        // The text is constant, so a refusal here never comes from the fuzzed input, and value()
        // below needs a parsed model.
        if (!parsed) std::abort();
        return std::make_unique<kr::store::Model>(std::move(parsed).value());
    }();
    return *model;
}
