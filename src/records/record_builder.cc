/*
 * Works out once which columns of a layout contribute to a record and their total width, then
 * writes each row's record field after field at consecutive offsets, with no separators.
 */
#include "records/record_builder.h"

#include "records/field_format.h"

namespace kelvador {

RecordShape::RecordShape(const ColumnLayout& layout) {
  for (int column = 0; column < kColumnCount; ++column) {
    const ColumnSpec& spec = layout[column];
    const FieldFormat format = FieldFormatNamed(spec.format);
    // A negative width (the definition file can hold one) contributes nothing, as 0 does.
    if (spec.name.empty() || format == FieldFormat::kNone || spec.width <= 0) continue;
    const auto width = static_cast<std::size_t>(spec.width);
    fields_.push_back(Field{column, format, width});
    length_ += width;
  }
}

void BuildRecord(const RecordShape& shape, const RowSlots& row, char* out) {
  for (const RecordShape::Field& field : shape.fields_) {
    WriteField(row.Slot(field.slot), field.width, field.format, out);
    // Advancing by each width keeps the fields back to back, ending exactly at shape.length().
    out += field.width;
  }
}

}  // namespace kelvador
