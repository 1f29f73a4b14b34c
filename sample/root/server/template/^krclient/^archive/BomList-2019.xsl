<?xml version="1.0" encoding="UTF-8"?>
<!-- Shows an XML bill of materials as a table. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
	<xsl:template match="/">
		<html>
			<body>
				<table border="1">
					<xsl:for-each select="//row">
						<tr>
							<xsl:for-each select="*">
								<td><xsl:value-of select="."/></td>
							</xsl:for-each>
						</tr>
					</xsl:for-each>
				</table>
			</body>
		</html>
	</xsl:template>
</xsl:stylesheet>
