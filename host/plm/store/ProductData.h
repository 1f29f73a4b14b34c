// The product data file: objects, links, lifecycle states and recycle-bin entries as XML (UTF-8),
// loaded into a database in one transaction: a file with any fault loads nothing, and the message
// names the file and the line. The shape, as sample/product.xml shows:
//
// <productData>
//   <states><state id="1" name="Working" display="In work"/></states>
//   <objects>
//     <object id="1" class="Product" state="Working" revision="1" isolated="no"
//             created="2024-03-01T08:00:00" modified="...">
//       <property name="Name">Bicycle</property>
//       <property name="Weight" type="real">12.5</property>      types: text integer real date boolean empty
//     </object>
//   </objects>
//   <links>
//     <link id="100" class="TopAssemblyInProd" a="1" b="2" roleA="..." roleB="..." order="1">
//       <property name="AssemblyQuantity" type="integer">1</property>
//     </link>
//   </links>
//   <recycleBin><entry object="40" link="140" by="admin"/></recycleBin>
// </productData>
//
// Objects keep the identities of the file. With a model, class and link class names must be known
// (and are stored in the model's spelling), a property's type defaults to its defined type,
// undefined properties are refused, roles default to those of the link class, and both ends must
// fit it. Without a model, types default to text and roles must be given.
#pragma once

#include <string>
#include <string_view>

#include "host/plm/store/Database.h"
#include "host/plm/store/Model.h"

namespace kr::store {

Status LoadProductData(Database& db, const std::string& path, const Model* model = nullptr);
Status ParseProductData(Database& db, std::string_view xml, std::string_view sourceName,
                        const Model* model = nullptr);

// Everything the database holds, deleted objects and their places included, in the file's shape
// with explicit types. Text that XML cannot carry (control characters other than tab, line feed
// and carriage return) is refused with InvalidArgument rather than written wrongly.
Result<std::string> ProductDataToXml(const Database& db);
Status SaveProductData(const Database& db, const std::string& path);

}  // namespace kr::store
