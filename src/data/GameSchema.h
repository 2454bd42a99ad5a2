#pragma once
// The game schema's table descriptors: one for the game object and one per table, made
// once per process from the rows of SchemaTables and shared by every game project.
// Defining them for a pair of data versions adds the rows' field declarations and
// installs each table's defaults, loaded and name callbacks.

class TTableDescriptor;
class TQuistralenObject;

TTableDescriptor& GetGameObjectDescriptor();
// The descriptor of table 0 to 35; null for any other index (the game object is not a
// table).
TTableDescriptor* GetGameTableDescriptor(int tableIndex);

// Clears the field registry and defines the game object and every table, in the order
// of GetSchemaDefinerOrder.
void DefineGameSchema(int fileVersion, int currentVersion);

// True while the field registry holds the game schema's last definition; other schemas
// (the object model's tests) redefine the program-wide registry.
bool IsGameSchemaInstalled();
