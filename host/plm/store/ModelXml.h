// The model file: the product model as XML (UTF-8). A file that cannot be read as a whole model
// loads nothing; the message names the file and the line. The shape, as sample/model.xml shows:
//
// <model>
//   <classes>
//     <class name="Part" parent="Component" display="Part">
//       <property name="Weight" type="real" display="Weight" internal="no"/>   types: text integer real date
//       boolean <behavior name="ClipBoardBehavior"><method name="Cut"/></behavior>
//     </class>
//   </classes>
//   <links>
//     <link name="PartDrawing" display="...">
//       <end side="A" class="Component" role="PartWithDrawings" display="..."/>
//       <end side="B" class="drawing" role="DrawingInPart"/>
//       <attribute name="SerialNO" type="integer"/>
//       <behavior name="ReferenceRelationship"/>
//     </link>
//   </links>
//   <compositeTrees>
//     <compositeTree name="ProductStructure" type="1" root="Product">
//       <step link="TopAssemblyInProd"><step link="AssemblyStructure" repeat="yes"/></step>
//     </compositeTree>
//   </compositeTrees>
//   <windows>
//     <tree name="TreeViewPrdTree" display="...">
//       <node name="Product" class="Product" label="Name">
//         <node name="Assembly" class="Assembly" link="TopAssemblyInProd" role="AssemblyInProduct"
//               subclasses="no" placeholder="no" display="..."/>
//       </node>
//     </tree>
//     <list name="ListViewDocument" class="Item" display="...">
//       <item name="Document" class="Document" subclasses="yes" link="ProductDocument"
//       role="DocumentInProduct"/> <column property="Name"/>
//     </list>
//   </windows>
//   <users>
//     <user name="viewer" display="Viewer" admin="no" default="grant">
//       <refuse class="Component" behavior="ClipBoardBehavior" method="Cut"/>    class="*": every class
//       <grant domain="PrdStrMgrInQuarn" behavior="TemplateMgrBehavior" method="*"/>
//     </user>
//   </users>
//   <glossary><term number="17" lang="0x0409">Reference</term></glossary>
//   <parameters>
//     <option name="sort" value="yes"/>
//     <global name="STRING_COMPARE_BY_NUMBER" value="1"/>
//   </parameters>
//   <overrides><override base="part" purpose="copy" class="Part"/></overrides>
// </model>
#pragma once

#include <string>
#include <string_view>

#include "host/plm/store/Model.h"
#include "host/plm/store/Status.h"

namespace kr::store {

// path: a native (UTF-8) path; messages name it as given.
Result<Model> LoadModelFile(const std::string& path);
// The same from text in memory; sourceName stands for the file in messages.
Result<Model> ParseModelXml(std::string_view xml, std::string_view sourceName);

std::string ModelToXml(const Model& model);
// Through a temporary file in the same folder, so a failed save leaves the old file intact.
Status SaveModelFile(const Model& model, const std::string& path);

}  // namespace kr::store
